// The cookie file as the shell reads it at start-up (a damaged disk can hold
// anything), then one cookie set and a header built, as the first request does.
#include <nlohmann/json.hpp>

#include "denetle.h"
#include "kabuk/cerez_kutusu.h"

namespace {

constexpr std::int64_t SIMDI = 1'750'000'000'000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  using namespace velmora;
  const auto s = fuzz::metin(veri, boyut);
  const auto j = nlohmann::json::parse(s.begin(), s.end(), nullptr, false);
  if (j.is_discarded()) return 0;
  kabuk::CerezKutusu kutu;
  kutu.yukle(j, SIMDI);
  DENETLE(kutu.boyut() <= kabuk::CerezKutusu::EN_COK_CEREZ);
  const auto kalici = kutu.kalicilar(SIMDI);
  kutu.ayarla("yeni=1; Max-Age=60", "/", SIMDI, true);
  (void)kutu.baslik("/", SIMDI, true);
  kabuk::CerezKutusu yeni;
  yeni.yukle(nlohmann::json::parse(kalici.dump()), SIMDI);
  DENETLE(yeni.kalicilar(SIMDI) == kalici);
  return 0;
}
