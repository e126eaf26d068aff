#pragma once
// The updater component: configured once from the product record at start-up
// and reached through the application. It asks the feed, downloads, verifies
// and starts installers; the status and its rules live in guncelleme.h.
// Its error texts are English, worded as the feed's format words its own
// ("the `url` field was not set on the updater response"); they only reach
// the log, after a Turkish prefix, and a page only ever sees KURULAMADI_MESAJI.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "guncelleme/besleme.h"
#include "guncelleme/imza.h"
#include "guncelleme/platform.h"
#include "guncelleme/surum.h"
#include "temel/hata.h"
#include "temel/urun.h"

namespace velmora {

// The feed's answer is a small JSON text. An installer is held whole in
// memory between download and verification, once: it arrives in a private
// temporary file and is read back at its size.
inline constexpr std::size_t AZAMI_BESLEME = 1u << 20;
inline constexpr std::size_t AZAMI_YUKLEYICI = 256u << 20;

// When a download gives up: no byte for `durgunluk`; or not complete within
// `taban` plus the announced size (unannounced: the installer limit) at
// `asgari_hiz` bytes a second, so a trickle cannot hold the install for
// ever. 64 KiB/s lets a 100 MB installer take 28 minutes.
struct IndirmeSiniri {
  std::chrono::milliseconds durgunluk{std::chrono::seconds(30)};
  std::size_t asgari_hiz = 64u << 10;
  std::chrono::milliseconds taban{std::chrono::seconds(120)};
};

class Guncelleyici;

class GuncelleyiciBileseni {
 public:
  struct Secenekler {
    GuncelleyiciAyari ayar;  // from the product record
    // Seams for tests: the desktop's default handler (varsayilan_isleyiciyle_ac
    // otherwise), and what must not end or restart the test process.
    std::function<Sonuc<void>(std::string)> disarida_ac;
    std::function<void(int)> cikis;        // ends the process with the code
    std::function<void()> yeniden_baslat;  // starts the program anew and ends this process
    std::optional<std::filesystem::path> ca_dosyasi;  // set by tests only
    // Set by tests only: how this copy counts as installed (platform_kimligi
    // otherwise; a test program is never installed from a package).
    std::optional<PlatformKimligi> platform;
    IndirmeSiniri indirme;  // tests make it short
  };

  explicit GuncelleyiciBileseni(Secenekler secenekler);

  // An updater for the running version `mevcut`; fails when the
  // configuration cannot be used (no address, unreadable key).
  Sonuc<Guncelleyici> guncelleyici_al(const std::string& mevcut) const;

 private:
  Secenekler s_;
};

// Blocking operations: run them on the runtime's pool for blocking work.
class Guncelleyici {
 public:
  // Nothing when the feed offers no greater version.
  Sonuc<std::optional<Guncelleme>> sorgula() const;

  // Downloads the installer, verifies its signature, puts it in place,
  // starts it and ends the process with exit code 0. Returns only on
  // failure (or when a test's exit does not end the process).
  Sonuc<void> indir_ve_kur(const Guncelleme& guncelleme) const;

  // Starts the program anew and ends this process.
  void yeniden_baslat() const;

 private:
  friend class GuncelleyiciBileseni;
  Guncelleyici() = default;

  std::vector<std::string> uc_noktalar_;
  AcikAnahtar anahtar_;
  std::string mevcut_metin_;
  AnlamsalSurum mevcut_;
  PlatformKimligi platform_;
  KurulumAraclari araclar_;
  std::function<void(int)> cikis_;
  std::function<void()> yeniden_baslat_;
  std::optional<std::filesystem::path> ca_dosyasi_;
  IndirmeSiniri indirme_;
};

}  // namespace velmora
