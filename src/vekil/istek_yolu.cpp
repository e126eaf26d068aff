#include "vekil/istek_yolu.h"

#include <optional>

#include "lib/metin.h"
#include "vekil/baslik_araclari.h"

namespace velmora {

const char* istek_turu_adi(IstekTuru tur) {
  switch (tur) {
    case IstekTuru::Statik:
      return "Statik";
    case IstekTuru::Rsc:
      return "Rsc";
    case IstekTuru::Api:
      return "Api";
    case IstekTuru::ApiTaze:
      return "ApiTaze";
    case IstekTuru::Sayfa:
      return "Sayfa";
    case IstekTuru::Diger:
      return "Diger";
    case IstekTuru::GetDisi:
      return "GetDisi";
  }
  return "?";
}

IstekTuru siniflandir(const Istek& istek, std::string_view yol_, bool& onbellege_uygun) {
  onbellege_uygun = false;
  if (istek.yontem != "GET") return IstekTuru::GetDisi;

  const auto soru = yol_.find('?');
  const std::string_view patika = soru == std::string_view::npos ? yol_ : yol_.substr(0, soru);
  if (baslar(patika, "/_next/static/")) return IstekTuru::Statik;

  auto kucuk = [&](std::string_view ad) -> std::optional<std::string> {
    auto d = ilk_baslik(istek.basliklar, ad);
    if (!d) return std::nullopt;
    return ascii_kucuk(*d);
  };

  if (kucuk("rsc") == "1") return IstekTuru::Rsc;

  if (baslar(patika, "/api/")) {
    onbellege_uygun = !(baslar(patika, "/api/auth/") || baslar(patika, "/api/ping") ||
                        baslar(patika, "/api/kurulum"));
    const auto cc = kucuk("cache-control");
    if (cc && cc->find("no-cache") != std::string::npos) return IstekTuru::ApiTaze;
    const auto pragma = kucuk("pragma");
    if (pragma && pragma->find("no-cache") != std::string::npos) return IstekTuru::ApiTaze;
    return IstekTuru::Api;
  }

  if (kucuk("sec-fetch-dest") == "document") return IstekTuru::Sayfa;
  const auto kabul = kucuk("accept");
  if (kabul && kabul->find("text/html") != std::string::npos) return IstekTuru::Sayfa;
  return IstekTuru::Diger;
}

}  // namespace velmora
