// The cookie file as the shell reads it at start-up (a damaged disk can hold
// anything), then one cookie set and a header built, as the first request does;
// what the store writes back must read back the same.
#include "denetle.h"
#include "kabuk/cerez_dosyasi.h"
#include "kabuk/cerez_kutusu.h"

namespace {

constexpr std::int64_t SIMDI = 1'750'000'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  using namespace velmora;
  const auto s = fuzz::metin(veri, boyut);
  auto okunan = kabuk::cerez_dosyasi_oku(s, SIMDI);
  if (!okunan) return 0;
  kabuk::CerezKutusu kutu;
  kutu.yukle(std::move(okunan).deger(), SIMDI);
  DENETLE(kutu.boyut() <= kabuk::CerezKutusu::EN_COK_CEREZ);
  kutu.ayarla("yeni=1; Max-Age=60", "/", SIMDI, true);
  (void)kutu.baslik("/", SIMDI, true);
  const auto kalici = kutu.kalicilar(SIMDI);
  auto geri = kabuk::cerez_dosyasi_oku(kabuk::cerez_dosyasi_metni(kalici), SIMDI);
  DENETLE(geri && geri.deger() == kalici);
  return 0;
}
