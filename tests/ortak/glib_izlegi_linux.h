#pragma once
// A GLib main loop on a thread of its own, for tests and benchmarks of what
// runs on the GTK shell's main loop.
#include <glib.h>

#include <atomic>
#include <memory>
#include <thread>

#include "kabuk/glib_dongusu_linux.h"

namespace velmora::test {

// A GLib main loop on a thread of its own, as the GTK shell's main thread:
// the loop the program then runs its request tasks and client on.
class GlibIzlegi {
 public:
  GlibIzlegi() : baglam_(g_main_context_new()), dongu_(kabuk::GlibDongusu::olustur(baglam_)) {
    izlek_ = std::thread([this] {
      g_main_context_acquire(baglam_);
      while (!bitti_.load()) g_main_context_iteration(baglam_, TRUE);
      g_main_context_release(baglam_);
    });
  }
  ~GlibIzlegi() {
    durdur();
    dongu_.reset();
    g_main_context_unref(baglam_);
  }
  // Ends the loop for good, as the shell's end does.
  void durdur() {
    if (!izlek_.joinable()) return;
    bitti_ = true;
    g_main_context_wakeup(baglam_);
    izlek_.join();
    dongu_->durdur();
  }
  GlibIzlegi(const GlibIzlegi&) = delete;
  GlibIzlegi& operator=(const GlibIzlegi&) = delete;
  std::shared_ptr<kabuk::GlibDongusu> dongu() const { return dongu_; }
  std::thread::id kimlik() const { return izlek_.get_id(); }

 private:
  GMainContext* baglam_;
  std::shared_ptr<kabuk::GlibDongusu> dongu_;
  std::atomic<bool> bitti_{false};
  std::thread izlek_;
};

}  // namespace velmora::test
