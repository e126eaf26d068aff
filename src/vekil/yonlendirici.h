#pragma once
// The router: fixed local routes first, then the request class, then a
// stored static asset or forwarding.
#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/http_tipleri.h"
#include "vekil/uygulama.h"

namespace velmora {

enum class IstekTuru { Statik, Rsc, Api, ApiTaze, Sayfa, Diger, GetDisi };

const char* istek_turu_adi(IstekTuru tur);

// What routing computes once and hands on to forwarding, storing and the
// offline answers.
struct Yonlendirme {
  std::string yol;  // path with query, byte for byte; "/" without a path
  IstekTuru tur = IstekTuru::Diger;
  bool onbellege_uygun = false;  // Api and ApiTaze only: outside the never-stored prefixes
  std::uint64_t baslangic_nesli = 0;
};

// Whether the scheme task may route a request: its address is exactly
// "velmora://localhost", then nothing or a path starting with "/", then
// optionally a query and a fragment. Anything else (no "//", user-info, a
// port, another host, a backslash) is answered 400 and never forwarded.
bool sema_adresi_gecerli(std::string_view uri);

// Path with query of an address that `sema_adresi_gecerli` accepts, such as
// velmora://localhost/market?masa=3, byte for byte and without fragment;
// "/" when it has no path. Any other address gives "/".
std::string yol(std::string_view uri);
// The path without query or fragment of an accepted address; empty when it
// has none, and for any other address.
std::string_view uri_yolu(std::string_view uri);

// The class of a request that no local route took, with `onbellege_uygun`.
// Pure: no cache lookup.
IstekTuru siniflandir(const Istek& istek, std::string_view yol, bool& onbellege_uygun);

// The fixed local routes: the desktop endpoints and "/sw.js". Nothing means
// the request is no local route.
asio::awaitable<std::optional<Yanit>> yerel_rota(Uygulama& uyg, const Istek& istek,
                                                 std::string_view yol);

// The whole router: local routes, classification, the stored static asset,
// then forwarding (with the offline answer when the server is unreachable).
asio::awaitable<Yanit> yonlendir(Uygulama& uyg, const Istek& istek);

}  // namespace velmora
