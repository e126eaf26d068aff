#include "vekil/cevrimdisi.h"

#include "depo/onbellek.h"
#include "temel/metin.h"
#include "temel/zaman.h"
#include "vekil/json_yanit.h"

namespace velmora {

namespace {

constexpr std::string_view SAYFA_SABLONU =
    "<!doctype html>\n"
    "<html lang=\"tr\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
    "<title>Velmora</title>\n"
    "<style>\n"
    "  :root { --zemin: #f6f7f9; --kart: #fff; --yazi: #111827; --soluk: #6b7280; --vurgu: "
    "#2563eb; "
    "--cizgi: #e5e7eb; }\n"
    "  @media (prefers-color-scheme: dark) {\n"
    "    :root { --zemin: #0b0d12; --kart: #151922; --yazi: #f3f4f6; --soluk: #9ca3af; --vurgu: "
    "#60a5fa; "
    "--cizgi: #262b36; }\n"
    "  }\n"
    "  * { box-sizing: border-box; }\n"
    "  body { margin: 0; min-height: 100vh; display: grid; place-items: center; padding: 16px;\n"
    "    background: var(--zemin); color: var(--yazi); font: 15px/1.55 system-ui, \"Segoe UI\", "
    "sans-serif; }\n"
    "  main { width: 100%; max-width: 30rem; background: var(--kart); border: 1px solid "
    "var(--cizgi);\n"
    "    border-radius: 20px; padding: 28px; box-shadow: 0 10px 30px rgb(0 0 0 / .06); }\n"
    "  .marka { font-weight: 800; letter-spacing: -.01em; color: var(--soluk); font-size: 13px; "
    "margin: 0 0 "
    "14px; }\n"
    "  h1 { font-size: 20px; margin: 0 0 8px; }\n"
    "  p { margin: 0 0 18px; color: var(--soluk); }\n"
    "  a { color: var(--vurgu); font-weight: 600; }\n"
    "  button { font: inherit; font-weight: 700; border: 0; border-radius: 12px; padding: 11px "
    "18px;\n"
    "    background: var(--vurgu); color: #fff; cursor: pointer; }\n"
    "  button:focus-visible { outline: 3px solid color-mix(in srgb, var(--vurgu) 40%, "
    "transparent); "
    "outline-offset: 2px; }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<main>\n"
    "  <p class=\"marka\">VELMORA</p>\n"
    "  <h1>{{BASLIK}}</h1>\n"
    "  <p>{{METIN}}</p>\n"
    "  <button onclick=\"location.reload()\">Tekrar dene</button>\n"
    "  {{EK}}\n"
    "</main>\n"
    "<script>\n"
    // Reloads when the connection returns, and every 30 s (timers run on
    // while the page is hidden, just slower).
    "window.addEventListener(\"online\", function () { location.reload(); }); "
    "setInterval(function () { location.reload(); }, 30000);\n"
    "</script>\n"
    "</body>\n"
    "</html>\n";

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

Yanit bilgi_sayfasi(std::string_view baslik, std::string_view metin, std::string_view ek) {
  std::string sayfa(SAYFA_SABLONU);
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
  onbellege_yaz(*uyg.veritabani, y.yol, ortak, OnbellekKaydi{tur, govde, simdi_ms(), 200});
}

Yanit cevrimdisi_yanit(Uygulama& uyg, const Yonlendirme& y) {
  switch (y.tur) {
    case IstekTuru::Statik:
    case IstekTuru::Diger:
      if (auto k = onbellekten_oku(*uyg.veritabani, y.yol)) return onbellek_yaniti(*k, false);
      return duz_metin("text/plain");
    case IstekTuru::Sayfa: {
      if (auto k = onbellekten_oku(*uyg.veritabani, y.yol)) return onbellek_yaniti(*k, false);
      const std::string_view p = std::string_view(y.yol).substr(0, y.yol.find('?'));
      if ((p == "/" || p == "/login" || baslar(p, "/dashboard")) &&
          onbellekten_oku(*uyg.veritabani, "/dashboard")) {
        return Yanit{302, {{"location", "/dashboard"}}, {}};
      }
      return bilgi_sayfasi(
          "Bu sayfa internetsiz açılamıyor",
          "Bu sayfa bu bilgisayarda daha önce açılmadığı için gösterilemiyor. Kasa ve "
          "panel internetsiz çalışır: <a href=\"/market\">Market kasası</a> · <a "
          "href=\"/kiosk\">Kafe kasası</a> · <a href=\"/dashboard\">Panel</a>",
          "");
    }
    case IstekTuru::Api:
      if (y.onbellege_uygun) {
        if (auto k = onbellekten_oku(*uyg.veritabani, y.yol)) return onbellek_yaniti(*k, true);
        return json_hatasi();
      }
      return duz_metin("text/plain; charset=utf-8");
    case IstekTuru::ApiTaze:
    case IstekTuru::Rsc:
    case IstekTuru::GetDisi:
      return duz_metin("text/plain; charset=utf-8");
  }
  return duz_metin("text/plain; charset=utf-8");
}

}  // namespace velmora
