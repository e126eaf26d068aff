#pragma once
// The update status and its rules: checks in the background and on request,
// the pending update, and the start of one installation at a time.
//
// Two process-wide records, each behind its own lock: the status
// (GuncellemeDurumu) and the pending update (`bekleyen`). No code holds both
// at once, and neither is held while the network or an installation is
// awaited.
#include <asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "guncelleme/besleme.h"
#include "guncelleme/saat.h"
#include "temel/calisma.h"

namespace velmora {

class GuncelleyiciBileseni;

// What the update rules take from the application state.
struct GuncellemeBaglami {
  // The updater component handed over at entry; none when none was.
  std::shared_ptr<GuncelleyiciBileseni> guncelleyici;
  std::string surum;  // the running version
  std::shared_ptr<Calisma> calisma;
};

// The context while the application lives; nothing once it has gone.
using GuncellemeKaynagi = std::function<std::optional<GuncellemeBaglami>()>;

struct GuncellemeDurumu {
  std::string mevcut;                 // the running version, fixed at creation
  std::optional<std::string> yeni;    // version found by the last successful check
  std::optional<std::string> notlar;  // its release notes
  bool kuruluyor = false;             // an installation is running
  std::optional<std::string> hata;    // message of the last failed installation
  bool magaza = false;                // a store installs this copy; it never updates itself
};

enum class KurSonucu { ZatenKuruluyor, BekleyenYok, Basladi };

inline constexpr const char* KURULAMADI_MESAJI =
    "Güncelleme kurulamadı; internet bağlantısını kontrol edip yeniden deneyin.";
inline constexpr std::chrono::seconds ILK_DENETIM_BEKLEMESI{30};
inline constexpr std::chrono::seconds DENETIM_ARALIGI{21600};

// A copy of the status, created on first use with `mevcut` (later calls
// ignore the argument).
GuncellemeDurumu durum_al(const std::string& mevcut);

// One check of the feed; records its result. Does nothing for a store copy
// or while an installation runs.
asio::awaitable<void> denetle(GuncellemeBaglami b);

// Starts installing the pending update in the background, unless one is
// already being installed or none is pending.
KurSonucu kur(GuncellemeBaglami b, const std::string& mevcut);

// Downloads, verifies and starts `guncelleme`; on success the process ends.
// A failure is logged and shows in the status's "hata".
asio::awaitable<void> kurulum_gorevi(Guncelleme guncelleme, GuncellemeBaglami b);

// 30 s after it starts, then 6 h after each check has ended, for as long as
// `kaynak` gives a context. Holds that context only while a check runs.
asio::awaitable<void> periyodik_denetim(GuncellemeKaynagi kaynak, std::shared_ptr<Saat> saat);

// Tests only: forget both records, so one process can run several cases.
void guncelleme_sifirla_test();

}  // namespace velmora
