#include "vekil/yonlendirici.h"

#include <functional>

#include "depo/onbellek.h"
#include "lib/metin.h"
#include "vekil/baslik_araclari.h"
#include "vekil/ilet.h"
#include "vekil/kuyruk_ucu.h"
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

namespace {

Yanit sw_js_yaniti() {
  // No service worker: the proxy already does its work.
  return Yanit{404, {{"content-type", "text/plain"}, {"cache-control", "no-store"}}, {}};
}

// ---------------------------------------------------------------------------
// The fixed local routes, compared against `yol` (query included) in this
// order; the first match answers. A row whose method does not fit lets the
// request go on to classification and forwarding. The desktop endpoints
// answer here; the update endpoints are taken before the router.
// ---------------------------------------------------------------------------
struct YerelRota {
  enum class Eslesme { Tam, OnEk } eslesme;
  std::string_view yol;
  const char* yontem;  // nullptr: any method
  std::function<asio::awaitable<Yanit>(Uygulama&, const Istek&)> yanit;
};

const std::vector<YerelRota>& yerel_rotalar() {
  static const std::vector<YerelRota> tablo = {
      {YerelRota::Eslesme::OnEk, "/__masaustu/durum", nullptr, durum_ucu},
      {YerelRota::Eslesme::Tam, "/__masaustu/yazdir", "POST", yazdir_ucu},
      {YerelRota::Eslesme::Tam, "/__masaustu/yazicilar", nullptr, yazicilar_ucu},
      {YerelRota::Eslesme::Tam, "/sw.js", nullptr,
       [](Uygulama&, const Istek&) -> asio::awaitable<Yanit> { co_return sw_js_yaniti(); }},
      {YerelRota::Eslesme::Tam, "/__masaustu/seri", nullptr, seri_ucu},
      {YerelRota::Eslesme::Tam, "/__masaustu/kuyruk", "GET", kuyruk_ucu},
      {YerelRota::Eslesme::Tam, "/__masaustu/kuyruk/gonder", "POST", kuyruk_gonder_ucu},
      {YerelRota::Eslesme::OnEk, REDDEDILEN_ON_EKI, "DELETE", reddedilen_sil_ucu},
  };
  return tablo;
}

}  // namespace

asio::awaitable<std::optional<Yanit>> yerel_rota(Uygulama& uyg, const Istek& istek,
                                                 std::string_view yol_) {
  for (const auto& r : yerel_rotalar()) {
    const bool uyar = r.eslesme == YerelRota::Eslesme::Tam ? yol_ == r.yol : baslar(yol_, r.yol);
    if (!uyar) continue;
    if (r.yontem && istek.yontem != r.yontem) continue;
    co_return co_await r.yanit(uyg, istek);
  }
  co_return std::nullopt;
}

asio::awaitable<Yanit> yonlendir(Uygulama& uyg, const Istek& istek) {
  Yonlendirme y;
  y.yol = yol(istek.uri);

  if (auto yerel = co_await yerel_rota(uyg, istek, y.yol)) co_return std::move(*yerel);

  y.tur = siniflandir(istek, y.yol, y.onbellege_uygun);
  if (y.tur == IstekTuru::Statik) {
    // Stored build assets never change under their name: no network.
    if (auto kayit = onbellekten_oku(*uyg.veritabani, y.yol))
      co_return onbellek_yaniti(*kayit, false);
  }

  y.baslangic_nesli = uyg.oturum_nesli.load();
  co_return co_await ilet(uyg, istek, y);
}

}  // namespace velmora
