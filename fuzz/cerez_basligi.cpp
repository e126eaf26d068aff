// The "cookie" header sent upstream: whatever the page sends, exactly one
// cookie that a server would read as the session goes, it is the real
// session, it comes first, and every pair is one a header may carry.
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
    DENETLE(gorunur_ascii(*baslik));
    const auto parcalar = bol(*baslik, ';');
    for (std::size_t i = 0; i < parcalar.size(); ++i) {
      const auto parca = parcalar[i];
      const auto esit = parca.find('=');
      if (!oturum_adi_gibi(parca.substr(0, esit))) continue;
      ++oturumlar;
      DENETLE(i == 0);
      DENETLE(parca == "is_takibi_session=gercek");
    }
  }
  DENETLE(oturumlar == (oturum_var ? 1u : 0u));
  return 0;
}
