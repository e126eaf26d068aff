#include "vekil/yonlendirici.h"

#include <functional>

#include "depo/onbellek.h"
#include "temel/metin.h"
#include "vekil/cevrimdisi.h"
#include "vekil/duz_yanit.h"
#include "vekil/guncelleme_ucu.h"
#include "vekil/ilet.h"
#include "vekil/kuyruk_ucu.h"
#include "vekil/masaustu.h"

namespace velmora {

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
      {YerelRota::Eslesme::Tam, "/__masaustu/kuyruk", "GET", kuyruk_ucu},
      {YerelRota::Eslesme::Tam, "/__masaustu/kuyruk/gonder", "POST", kuyruk_gonder_ucu},
      {YerelRota::Eslesme::OnEk, REDDEDILEN_ON_EKI, "DELETE", reddedilen_sil_ucu},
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

std::optional<Yanit> hemen_yonlendir(Uygulama& uyg, const Istek& istek) {
  // A GET below the build assets' prefix is of class Statik: tested first
  // and without building `yol`, as every other request goes on to its task,
  // which routes it anyway. An address the task refuses has no path here.
  if (istek.yontem != "GET" || !baslar(uri_yolu(istek.uri), STATIK_ON_EKI)) return std::nullopt;
  const std::string yol_ = yol(istek.uri);
  if (yol_.size() > YOL_SINIRI || yerel_rota_bul(istek.yontem, yol_)) return std::nullopt;
  auto kayit = onbellekten_hemen_oku(*uyg.veritabani, yol_);
  if (!kayit) return std::nullopt;
  return onbellek_yaniti(std::move(*kayit), false);
}

asio::awaitable<Yanit> yonlendir(Uygulama& uyg, const Istek& istek) {
  Yonlendirme y;
  y.yol = yol(istek.uri);
  // Before everything else: such a request is never forwarded or queued,
  // and says nothing about the network.
  if (y.yol.size() > YOL_SINIRI) co_return duz_yanit(414, std::string(UZUN_ADRES_METNI));

  if (auto yerel = co_await yerel_rota(uyg, istek, y.yol)) co_return std::move(*yerel);

  const Siniflama s = siniflandir(istek, y.yol);
  y.tur = s.tur;
  y.onbellege_uygun = s.onbellege_uygun;
  if (y.tur == IstekTuru::Statik) {
    // Stored build assets never change under their name: no network.
    if (auto kayit = co_await onbellekten_al(uyg, y.yol))
      co_return onbellek_yaniti(std::move(*kayit), false);
  }

  y.baslangic_nesli = uyg.oturum_nesli.load();
  co_return co_await ilet(uyg, istek, y);
}

}  // namespace velmora
