// The shell's cookie store: "set-cookie" values of answers and of
// document.cookie (one per line; the line's first byte picks the request
// path and whether it came over HTTP), then the headers built from them.
#include "kabuk/cerez_kutusu.h"

#include <array>

#include "denetle.h"
#include "kabuk/cerez_dosyasi.h"
#include "temel/baslik_araclari.h"

namespace {

constexpr std::int64_t SIMDI = 1'750'000'000'000;
constexpr std::array<std::string_view, 4> YOLLAR = {"/", "/api/oku", "/panel/", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  using namespace velmora;
  kabuk::CerezKutusu kutu;
  for (const auto satir : fuzz::satirlara_bol(fuzz::metin(veri, boyut))) {
    if (satir.empty()) continue;
    const auto secim = static_cast<unsigned char>(satir[0]);
    const auto set_cookie = satir.substr(1);
    (void)kabuk::cerez_tarihi_coz(set_cookie);
    kutu.ayarla(set_cookie, YOLLAR[secim % YOLLAR.size()], SIMDI, (secim & 4) != 0);
    DENETLE(kutu.boyut() <= kabuk::CerezKutusu::EN_COK_CEREZ);
  }
  for (const auto yol : YOLLAR) {
    // document.cookie sees a part of what requests carry, never more.
    const auto http = kutu.baslik(yol, SIMDI, true);
    const auto belge = kutu.baslik(yol, SIMDI, false);
    DENETLE(belge.size() <= http.size());
  }
  // What is kept across a restart comes back as it was.
  const auto kalici = kutu.kalicilar(SIMDI);
  auto geri = kabuk::cerez_dosyasi_oku(kabuk::cerez_dosyasi_metni(kalici), SIMDI);
  DENETLE(geri && geri.deger() == kalici);
  return 0;
}
