#include "vekil/cevrimdisi.h"

#include "depo/onbellek.h"
#include "temel/calisma.h"
#include "temel/metin.h"
#include "temel/zaman.h"
#include "vekil/json_yanit.h"

namespace velmora {

// Built from cevrimdisi.html. The page reloads when the connection returns,
// and every 30 s (timers run on while the page is hidden, just slower).
extern const unsigned char GOMULU_CEVRIMDISI_SAYFASI[];

namespace {

// The search goes on behind the inserted text, so a replacement containing `eski` is not replaced
// again. `eski` must not be empty, since an empty text matches everywhere and the loop would not
// end.
void hepsini_degistir(std::string& s, std::string_view eski, std::string_view yeni) {
  std::size_t i = 0;
  while ((i = s.find(eski, i)) != std::string::npos) {
    s.replace(i, eski.size(), yeni);
    i += yeni.size();
  }
}

// "{{" becomes "{ {" until none is left, so that "{{{" cannot leave a
// placeholder behind after one pass.
std::string etkisiz(std::string_view deger) {
  // For "{{{" the first pass gives "{ {{" and the second "{ { {".
  std::string s(deger);
  while (s.find("{{") != std::string::npos) hepsini_degistir(s, "{{", "{ {");
  return s;
}

Yanit duz_metin(const char* tur) {
  return Yanit{
      503, {{"content-type", tur}, {"cache-control", "no-store"}}, std::string(CEVRIMDISI_METIN)};
}

Yanit json_hatasi() {
  return json_yanit(503, nlohmann::json{{"cevrimdisi", true}, {"error", CEVRIMDISI_JSON_MESAJI}});
}

}  // namespace

std::string_view bilgi_sayfasi_sablonu() {
  // The view's length is found by looking for a zero byte, so the embedded array has to end in
  // one.
  return reinterpret_cast<const char*>(GOMULU_CEVRIMDISI_SAYFASI);
}

Yanit bilgi_sayfasi(std::string_view baslik, std::string_view metin, std::string_view ek) {
  std::string sayfa(bilgi_sayfasi_sablonu());
  hepsini_degistir(sayfa, "{{BASLIK}}", etkisiz(baslik));
  hepsini_degistir(sayfa, "{{METIN}}", etkisiz(metin));
  hepsini_degistir(sayfa, "{{EK}}", etkisiz(ek));
  return Yanit{503,
               {{"content-type", "text/html; charset=utf-8"}, {"cache-control", "no-store"}},
               std::move(sayfa)};
}

void saklama_karari(Uygulama& uyg, const Yonlendirme& y, std::uint16_t durum,
                    const std::string& govde, const std::string& tur) {
  if (durum != 200 || govde.size() > SAKLAMA_SINIRI) return;
  // A session change since routing (this answer's own included) means the
  // answer may belong to the previous user.
  if (uyg.oturum_nesli.load() != y.baslangic_nesli) return;
  bool ortak = false;
  switch (y.tur) {
    case IstekTuru::Statik:
      ortak = true;
      break;
    case IstekTuru::Sayfa:
      if (!baslar(tur, "text/html")) return;
      break;
    case IstekTuru::Api:
    case IstekTuru::ApiTaze:
      if (!y.onbellege_uygun || tur.find("application/json") == std::string::npos) return;
      break;
    case IstekTuru::Diger:
      break;
    case IstekTuru::Rsc:
    case IstekTuru::GetDisi:
      return;
  }
  // Checked again under the database lock, so a sign-in or sign-out in
  // between (which changes the session before it clears its partition) can
  // never be followed by this row. The state is held only while the write
  // runs: a queued job that held it would keep the runtime that queues it.
  uyg.calisma->sirayla([zayif = uyg.weak_from_this(), yol = y.yol, ortak,
                        kayit = OnbellekKaydi{tur, govde, simdi_ms(), 200},
                        nesil = y.baslangic_nesli] {
    const auto u = zayif.lock();
    if (!u) return;
    onbellege_yaz(*u->veritabani, yol, ortak, kayit,
                  [&] { return u->oturum_nesli.load() == nesil; });
  });
}

asio::awaitable<std::optional<OnbellekKaydi>> onbellekten_al(Uygulama& uyg, std::string yol) {
  // With no write on its way, a free lock is read here: no trip to the pool.
  if (uyg.calisma->sirada() == 0) {
    if (auto k = onbellekten_beklemeden_oku(*uyg.veritabani, yol)) co_return std::move(*k);
  }
  auto oku = [vt = uyg.veritabani.get(), yol = std::move(yol)]() -> std::optional<OnbellekKaydi> {
    try {
      return onbellekten_oku(*vt, yol);
    } catch (...) {
      return std::nullopt;  // a miss; caught on the pool, as no exception crosses a thread
    }
  };
  try {
    co_return co_await uyg.calisma->sirayla_bekle(std::move(oku));
  } catch (...) {
    co_return std::nullopt;  // the pool could not take it: stopping
  }
}

asio::awaitable<Yanit> cevrimdisi_yanit(Uygulama& uyg, const Yonlendirme& y) {
  switch (y.tur) {
    case IstekTuru::Statik:
    case IstekTuru::Diger:
      if (auto k = co_await onbellekten_al(uyg, y.yol))
        co_return onbellek_yaniti(std::move(*k), false);
      co_return duz_metin("text/plain");
    case IstekTuru::Sayfa: {
      if (auto k = co_await onbellekten_al(uyg, y.yol))
        co_return onbellek_yaniti(std::move(*k), false);
      const std::string_view p = std::string_view(y.yol).substr(0, y.yol.find('?'));
      if (p == "/" || p == "/login" || baslar(p, "/dashboard")) {
        std::string pano = "/dashboard";  // named: see Calisma::engelleyerek
        if (co_await onbellekten_al(uyg, std::move(pano))) {
          co_return Yanit{302, {{"location", "/dashboard"}}, {}};
        }
      }
      co_return bilgi_sayfasi(
          "Bu sayfa internetsiz açılamıyor",
          "Bu sayfa bu bilgisayarda daha önce açılmadığı için gösterilemiyor. Kasa ve "
          "panel internetsiz çalışır: <a href=\"/market\">Market kasası</a> · <a "
          "href=\"/kiosk\">Kafe kasası</a> · <a href=\"/dashboard\">Panel</a>",
          "");
    }
    case IstekTuru::Api:
      if (y.onbellege_uygun) {
        if (auto k = co_await onbellekten_al(uyg, y.yol))
          co_return onbellek_yaniti(std::move(*k), true);
        co_return json_hatasi();
      }
      co_return duz_metin("text/plain; charset=utf-8");
    case IstekTuru::ApiTaze:
    case IstekTuru::Rsc:
    case IstekTuru::GetDisi:
      co_return duz_metin("text/plain; charset=utf-8");
  }
  co_return duz_metin("text/plain; charset=utf-8");
}

}  // namespace velmora
