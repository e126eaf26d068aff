// One "set-cookie" value of a server answer through the session handling:
// the session cookie never reaches the web view, nor do Domain and Secure.
#include "denetle.h"
#include "oturum_ortami.h"
#include "temel/baslik_araclari.h"
#include "temel/metin.h"
#include "vekil/oturum.h"

namespace {

std::string_view ad_kismi(std::string_view parca) {
  return velmora::ascii_bosluk_kirp(parca.substr(0, parca.find('=')));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  using namespace velmora;
  auto& uyg = fuzz::oturum_uygulamasi();
  fuzz::oturumu_kur(uyg, std::string("onceki"));
  const auto s = fuzz::metin(veri, boyut);
  const auto sayfaya = oturum_yakala(uyg, s, 2025);
  if (!sayfaya) return 0;
  const auto parcalar = bol(*sayfaya, ';');
  DENETLE(ad_kismi(parcalar[0]) != OTURUM_CEREZI);
  for (std::size_t i = 1; i < parcalar.size(); ++i) {
    const auto ad = ad_kismi(parcalar[i]);
    DENETLE(!harfsiz_esit(ad, "domain") && !harfsiz_esit(ad, "secure"));
  }
  return 0;
}
