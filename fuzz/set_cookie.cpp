// One "set-cookie" value of a server answer as the session handling reads
// it: the session cookie never reaches the web view, nor do Domain and Secure.
#include "denetle.h"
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
  const auto c = set_cookie_oku(fuzz::metin(veri, boyut), 2025);
  DENETLE(!(c.oturum && c.sayfaya));
  if (!c.sayfaya) return 0;
  const auto parcalar = bol(*c.sayfaya, ';');
  DENETLE(ad_kismi(parcalar[0]) != OTURUM_CEREZI);
  for (std::size_t i = 1; i < parcalar.size(); ++i) {
    const auto ad = ad_kismi(parcalar[i]);
    DENETLE(!harfsiz_esit(ad, "domain") && !harfsiz_esit(ad, "secure"));
  }
  return 0;
}
