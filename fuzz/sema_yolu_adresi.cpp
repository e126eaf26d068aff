// The scheme path's reading of addresses: a location header from the server
// resolved against the request's address, a page address, a query value, and
// an address between the page's form and the scheme's.
#include <algorithm>

#include "denetle.h"
#include "kabuk/adres_cozumu.h"
#include "kabuk/sayfa_adresi.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  const auto satirlar = velmora::fuzz::satirlara_bol(velmora::fuzz::metin(veri, boyut));
  const std::string_view taban = satirlar[0];
  const std::string_view goreli = satirlar.size() > 1 ? satirlar[1] : std::string_view();

  if (auto a = velmora::kabuk::adres_bilgisi(taban)) {
    DENETLE(!a->sema.empty() && !a->yol.empty());
    DENETLE(std::none_of(a->konak.begin(), a->konak.end(),
                         [](char c) { return c >= 'A' && c <= 'Z'; }));
  }
  if (auto h = velmora::kabuk::goreli_coz(taban, goreli)) {
    // An absolute address: it has a scheme and resolves to itself.
    DENETLE(velmora::kabuk::adres_bilgisi(*h).has_value());
    DENETLE(velmora::kabuk::goreli_coz(*h, "") == h->substr(0, h->find('#')) ||
            velmora::kabuk::goreli_coz(*h, "") == *h);
  }
  (void)velmora::kabuk::sorgu_degeri(goreli, "yol");
  if (auto s = velmora::kabuk::sema_bicimi(taban)) {
    DENETLE(s->rfind(velmora::kabuk::SEMA_KOKU, 0) == 0);
    DENETLE(velmora::kabuk::sema_bicimi(velmora::kabuk::sayfa_bicimi(*s)) == *s);
  }
  return 0;
}
