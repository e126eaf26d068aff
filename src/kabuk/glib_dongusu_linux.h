#pragma once
// The GTK shell's main loop as a Dongu: posted work, curl's sockets and the
// client's timer are sources of a GLib main context, so the program's work
// runs between the shell's own events on the main thread.
#include <glib.h>

#include <deque>
#include <memory>

#include "temel/dongu.h"
#include "temel/kilit.h"

namespace velmora::kabuk {

class GlibDongusu final : public Dongu {
 public:
  // On the thread that runs `baglam` (none: the default main context).
  static std::shared_ptr<GlibDongusu> olustur(GMainContext* baglam = nullptr);
  explicit GlibDongusu(GMainContext* baglam);
  ~GlibDongusu() override;
  GlibDongusu(const GlibDongusu&) = delete;
  GlibDongusu& operator=(const GlibDongusu&) = delete;

  void gonder(DonguIsi is) override EXCLUDES(mu_);
  bool icinde() const override;
  std::unique_ptr<DonguSoketi> soket(curl_socket_t fd) override;
  std::unique_ptr<DonguZamanlayicisi> zamanlayici() override;

  // When the main loop ends for good: queued work and work handed over
  // later are destroyed unrun.
  void durdur() EXCLUDES(mu_);

 private:
  // The queue's source: runs what waits when its ready time has come.
  static gboolean calis(GSource* kaynak, GSourceFunc, gpointer);
  static GSourceFuncs islevler_;

  GMainContext* const baglam_;  // one reference of its own
  GSource* kaynak_;             // runs the queue; one reference of its own
  Kilit mu_;
  std::deque<DonguIsi> kuyruk_ GUARDED_BY(mu_);
  bool durdu_ GUARDED_BY(mu_) = false;
};

}  // namespace velmora::kabuk
