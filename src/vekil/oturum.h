#pragma once
// The web session cookie "is_takibi_session": kept out of the web view,
// held in memory, stored sealed under the settings key "oturum" and added
// to every request that goes upstream.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "depo/veritabani.h"
#include "temel/http_tipleri.h"
#include "vekil/uygulama.h"

namespace velmora {

inline constexpr std::string_view OTURUM_CEREZI = "is_takibi_session";

// The stored session at start, or nothing (no row, bad Base64, not
// unsealable, not UTF-8). The row is left as it is.
std::optional<std::string> oturum_geri_yukle(Veritabani& vt);

// Whether a common server would read a cookie of this name as the session
// (letter case, ".", " ", "[" for "_", escapes, an array's "[...]").
bool oturum_adi_gibi(std::string_view ad);

// The "cookie" value to send upstream: the stored session first, then the
// pairs of the web view's first "cookie" header, less those a header may not
// carry and those named like the session; nothing when there is none.
std::optional<std::string> cerez_basligi(Uygulama& uyg, const std::vector<Baslik>& basliklar);

// One "set-cookie" value of a server answer, read. The session cookie gives
// `oturum`, its new value ("" when it is deleted: empty, a Max-Age of 0 or
// less, an Expires year before `yil`); any other cookie gives `sayfaya`, the
// cookie rewritten for the web view (no Domain, no Secure); an unreadable one
// gives neither.
struct OkunanCerez {
  std::optional<std::string> oturum;
  std::optional<std::string> sayfaya;
};
OkunanCerez set_cookie_oku(std::string_view set_cookie, int yil);

// Handles one "set-cookie" value (set_cookie_oku): gives what the web view
// gets, and a session change goes into the state. The change is in memory
// on return; its row and the clearing of the store's session partition go to
// the runtime's ordered writes (Calisma::sirayla), so the caller never waits
// for the disk. In oturum_degisimi.cpp, with the runtime.
std::optional<std::string> oturum_yakala(Uygulama& uyg, std::string_view set_cookie, int yil);

// The calendar year of the system clock in UTC (1970 when unreadable).
int simdiki_yil();

}  // namespace velmora
