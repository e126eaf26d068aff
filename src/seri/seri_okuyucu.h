#pragma once
// The reader's shared handle: settings in, scans out, a small state record.
// Each start runs a detached thread that keeps the port open, reconnects,
// cuts scans out of the byte stream and hands them to the sink.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "seri/seri_ayar.h"
#include "temel/hata.h"
#include "temel/kilit.h"

namespace velmora {

class SeriBaglanti;

struct SeriDurum {
  bool bagli = false;
  std::optional<std::string> hata;
  std::optional<std::string> son;
  std::optional<std::uint64_t> sonZaman;
};

class SeriOkuyucu : public std::enable_shared_from_this<SeriOkuyucu> {
 public:
  // Called on reader threads with each scan; must be safe from any thread.
  using Gonderici = std::function<void(std::string)>;

  static std::shared_ptr<SeriOkuyucu> olustur(Gonderici gonder);

  // Ends the running reader (it stops within about 100 ms and delivers
  // nothing more once this returns) and, for a non-empty port, starts a new
  // one. Returns at once.
  void baslat(const SeriAyar& ayar) EXCLUDES(mu_);

  SeriDurum durum() const EXCLUDES(mu_);

  SeriOkuyucu(const SeriOkuyucu&) = delete;
  SeriOkuyucu& operator=(const SeriOkuyucu&) = delete;

 private:
  explicit SeriOkuyucu(Gonderici gonder) : gonder_(std::move(gonder)) {}

  static void dongu(std::shared_ptr<SeriOkuyucu> o, std::string port, std::uint32_t hiz,
                    std::uint64_t nesil);
  // One open port, read until it fails (the failure, with the message for
  // the state) or the generation ends.
  Sonuc<void> oku(SeriBaglanti& baglanti, std::uint64_t nesil);
  bool guncel(std::uint64_t nesil) const { return nesil_.load() == nesil; }
  // Writes the state only while `nesil` is current.
  void durum_yaz(std::uint64_t nesil, bool bagli, std::optional<std::string> hata) EXCLUDES(mu_);
  void teslim_et(std::uint64_t nesil, std::string tarama) EXCLUDES(mu_);

  const Gonderici gonder_;
  // A thread runs while this still holds its number. Changed only under mu_.
  std::atomic<std::uint64_t> nesil_{0};
  // Never held together with another lock.
  mutable Kilit mu_;
  SeriDurum durum_ GUARDED_BY(mu_);
};

}  // namespace velmora
