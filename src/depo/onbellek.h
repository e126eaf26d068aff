#pragma once
// The response cache on table `onbellek`.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "depo/veritabani.h"
#include "temel/http_tipleri.h"

namespace velmora {

inline constexpr int PARCA_OTURUM = 0;  // session-bound, sealed, newest 1500 kept
inline constexpr int PARCA_ORTAK = 1;   // the same for every user, plain, newest 4000 kept

struct OnbellekKaydi {
  std::string tur;         // Content-Type
  std::string govde;       // always plain here
  std::int64_t zaman = 0;  // ms since 1970
  std::uint16_t durum = 200;
};

// `ortak`: partition 1, else partition 0 (sealed). Failures are logged.
// `hala_gecerli`, when given, is asked under the database lock right before
// the write: false writes nothing (the answer's session has ended since).
void onbellege_yaz(Veritabani& vt, std::string_view anahtar, bool ortak, const OnbellekKaydi& kayit,
                   const std::function<bool()>& hala_gecerli = {});

// The entry with its plain body, or nothing (miss, error, unopenable envelope).
std::optional<OnbellekKaydi> onbellekten_oku(Veritabani& vt, std::string_view anahtar);

// onbellekten_oku without waiting for the lock: nothing when another thread
// holds it now, else what onbellekten_oku gives (an empty entry for a miss).
std::optional<std::optional<OnbellekKaydi>> onbellekten_beklemeden_oku(Veritabani& vt,
                                                                       std::string_view anahtar);

// onbellekten_oku for a thread that must not wait: the entry only when the
// database lock is free now and its body is stored plain. Nothing says
// nothing about the entry (a miss, a busy lock, a sealed body).
std::optional<OnbellekKaydi> onbellekten_hemen_oku(Veritabani& vt, std::string_view anahtar);

// The answer for a cached entry; `zaman_basligi` adds "x-velmora-onbellek".
// The entry's body moves into the answer.
Yanit onbellek_yaniti(OnbellekKaydi kayit, bool zaman_basligi);

// Deletes every row of partition 0.
void oturum_onbellegini_temizle(Veritabani& vt);

}  // namespace velmora
