#include "vekil/yonlendirici.h"

#include <functional>

#include "depo/onbellek.h"
#include "temel/baslik_araclari.h"
#include "temel/metin.h"
#include "vekil/guncelleme_ucu.h"
#include "vekil/ilet.h"
#include "vekil/masaustu.h"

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

namespace {

Yanit sw_js_yaniti() {
  // No service worker: the proxy already does its work.
  return Yanit{404, {{"content-type", "text/plain"}, {"cache-control", "no-store"}}, {}};
}

// ---------------------------------------------------------------------------
// The fixed local routes, compared against `yol` (query included) in this
// order; the first match answers. A row whose method does not fit lets the
// request go on to classification and forwarding. A prefix holds no "?", so
// it matches `yol` exactly when it matches the path without the query.
// ---------------------------------------------------------------------------
struct YerelRota {
  enum class Eslesme { Tam, OnEk } eslesme;
  std::string_view yol;
  const char* yontem;  // nullptr: any method
  std::function<asio::awaitable<Yanit>(Uygulama&, const Istek&)> yanit;
};

const std::vector<YerelRota>& yerel_rotalar() {
  static const std::vector<YerelRota> tablo = {
      {YerelRota::Eslesme::OnEk, "/__masaustu/guncelleme", nullptr, guncelleme_ucu},
      {YerelRota::Eslesme::OnEk, "/__masaustu/durum", nullptr, durum_ucu},
      {YerelRota::Eslesme::Tam, "/__masaustu/yazdir", "POST", yazdir_ucu},
      {YerelRota::Eslesme::Tam, "/__masaustu/yazicilar", nullptr, yazicilar_ucu},
      {YerelRota::Eslesme::Tam, "/sw.js", nullptr,
       [](Uygulama&, const Istek&) -> asio::awaitable<Yanit> { co_return sw_js_yaniti(); }},
      {YerelRota::Eslesme::Tam, "/__masaustu/seri", nullptr, seri_ucu},
  };
  return tablo;
}

const YerelRota* yerel_rota_bul(std::string_view yontem, std::string_view yol_) {
  for (const auto& r : yerel_rotalar()) {
    const bool uyar = r.eslesme == YerelRota::Eslesme::Tam ? yol_ == r.yol : baslar(yol_, r.yol);
    if (!uyar) continue;
    if (r.yontem && yontem != r.yontem) continue;
    return &r;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string_view> yerel_rota_kalibi(std::string_view yontem, std::string_view yol_) {
  const YerelRota* r = yerel_rota_bul(yontem, yol_);
  if (!r) return std::nullopt;
  return r->yol;
}

asio::awaitable<std::optional<Yanit>> yerel_rota(Uygulama& uyg, const Istek& istek,
                                                 std::string_view yol_) {
  const YerelRota* r = yerel_rota_bul(istek.yontem, yol_);
  if (!r) co_return std::nullopt;
  co_return co_await r->yanit(uyg, istek);
}

asio::awaitable<Yanit> yonlendir(Uygulama& uyg, const Istek& istek) {
  Yonlendirme y;
  y.yol = yol(istek.uri);

  if (auto yerel = co_await yerel_rota(uyg, istek, y.yol)) co_return std::move(*yerel);

  const Siniflama s = siniflandir(istek, y.yol);
  y.tur = s.tur;
  y.onbellege_uygun = s.onbellege_uygun;
  if (y.tur == IstekTuru::Statik) {
    // Stored build assets never change under their name: no network.
    if (auto kayit = onbellekten_oku(*uyg.veritabani, y.yol))
      co_return onbellek_yaniti(*kayit, false);
  }

  y.baslangic_nesli = uyg.oturum_nesli.load();
  co_return co_await ilet(uyg, istek, y);
}

}  // namespace velmora
