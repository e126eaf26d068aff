// The navigation rules' reading of an address a page asks to open.
#include "temel/adres.h"

#include <algorithm>

#include "denetle.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  const auto s = velmora::fuzz::metin(veri, boyut);
  const auto p = velmora::adres_coz(s);
  if (!p) return 0;
  const auto buyuk_yok = [](const std::string& t) {
    return std::none_of(t.begin(), t.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  };
  DENETLE(!p->sema.empty() && p->sema.size() < s.size());
  DENETLE(buyuk_yok(p->sema) && buyuk_yok(p->konak));
  DENETLE(p->konak.size() <= s.size());
  return 0;
}
