#include "vekil/istek_yolu.h"

#include <optional>

#include "temel/baslik_araclari.h"
#include "temel/metin.h"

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

namespace {

// Where the path begins: after "scheme://authority", or at the start of a
// URI without an authority.
std::string_view yol_ve_sonrasi(std::string_view uri) {
  const auto sema = uri.find("://");
  if (sema == std::string_view::npos) return uri;
  std::string_view kalan = uri.substr(sema + 3);
  const auto son = kalan.find_first_of("/?#");
  if (son == std::string_view::npos) return {};
  return kalan.substr(son);
}

std::string_view parcasiz(std::string_view s) {
  const auto diyez = s.find('#');
  return diyez == std::string_view::npos ? s : s.substr(0, diyez);
}

}  // namespace

std::string yol(std::string_view uri) {
  std::string_view y = parcasiz(yol_ve_sonrasi(uri));
  if (y.empty()) return "/";
  if (y.front() == '?') return std::string("/").append(y);
  return std::string(y);
}

std::string_view uri_yolu(std::string_view uri) {
  std::string_view y = parcasiz(yol_ve_sonrasi(uri));
  const auto soru = y.find('?');
  return soru == std::string_view::npos ? y : y.substr(0, soru);
}

Siniflama siniflandir(const Istek& istek, std::string_view yol_) {
  if (istek.yontem != "GET") return {IstekTuru::GetDisi, false};

  const auto soru = yol_.find('?');
  const std::string_view patika = soru == std::string_view::npos ? yol_ : yol_.substr(0, soru);
  if (baslar(patika, "/_next/static/")) return {IstekTuru::Statik, false};

  auto kucuk = [&](std::string_view ad) -> std::optional<std::string> {
    auto d = ilk_baslik(istek.basliklar, ad);
    if (!d) return std::nullopt;
    return ascii_kucuk(*d);
  };

  if (kucuk("rsc") == "1") return {IstekTuru::Rsc, false};

  if (baslar(patika, "/api/")) {
    const bool uygun = !(baslar(patika, "/api/auth/") || baslar(patika, "/api/ping") ||
                         baslar(patika, "/api/kurulum"));
    const auto cc = kucuk("cache-control");
    if (cc && cc->find("no-cache") != std::string::npos) return {IstekTuru::ApiTaze, uygun};
    const auto pragma = kucuk("pragma");
    if (pragma && pragma->find("no-cache") != std::string::npos) return {IstekTuru::ApiTaze, uygun};
    return {IstekTuru::Api, uygun};
  }

  if (kucuk("sec-fetch-dest") == "document") return {IstekTuru::Sayfa, false};
  const auto kabul = kucuk("accept");
  if (kabul && kabul->find("text/html") != std::string::npos) return {IstekTuru::Sayfa, false};
  return {IstekTuru::Diger, false};
}

}  // namespace velmora
