#pragma once
// What the router reads from a request before anything else: the path of
// its URI and its class. Plain functions without the async runtime, so that
// the fuzz harnesses can build them.
#include <string>
#include <string_view>

#include "temel/http_tipleri.h"

namespace velmora {

enum class IstekTuru { Statik, Rsc, Api, ApiTaze, Sayfa, Diger, GetDisi };

const char* istek_turu_adi(IstekTuru tur);

// Path with query from a URI such as velmora://localhost/market?masa=3.
std::string yol(std::string_view uri);
// The URI's path without query or fragment; empty when it has none.
std::string_view uri_yolu(std::string_view uri);

struct Siniflama {
  IstekTuru tur = IstekTuru::Diger;
  bool onbellege_uygun = false;  // Api and ApiTaze only: outside the never-stored prefixes
};

// The class of a request that no local route took, with `onbellege_uygun`.
// Pure: no cache lookup.
Siniflama siniflandir(const Istek& istek, std::string_view yol);

}  // namespace velmora
