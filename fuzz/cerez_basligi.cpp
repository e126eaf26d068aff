// The "cookie" header sent upstream: whatever the page sends, exactly one
// cookie named like the session goes, and it is the real session.
#include "denetle.h"
#include "oturum_ortami.h"
#include "temel/baslik_araclari.h"
#include "temel/metin.h"
#include "vekil/oturum.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  using namespace velmora;
  if (boyut == 0) return 0;
  static Uygulama uyg;  // no database: building the header reads none
  const bool oturum_var = veri[0] & 1;
  fuzz::oturumu_kur(uyg, oturum_var ? std::optional<std::string>("gercek") : std::nullopt);
  const std::vector<Baslik> basliklar = {{"cookie", std::string(fuzz::metin(veri + 1, boyut - 1))}};
  const auto baslik = cerez_basligi(uyg, basliklar);
  std::size_t oturumlar = 0;
  if (baslik) {
    for (const auto parca : bol(*baslik, ';')) {
      const auto esit = parca.find('=');
      if (ascii_bosluk_kirp(parca.substr(0, esit)) != OTURUM_CEREZI) continue;
      ++oturumlar;
      DENETLE(ascii_bosluk_kirp(parca) == "is_takibi_session=gercek");
    }
  }
  DENETLE(oturumlar == (oturum_var ? 1u : 0u));
  return 0;
}
