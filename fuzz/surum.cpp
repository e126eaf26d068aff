// Version texts (one per line, up to three) and their order: a total order,
// so antisymmetric and transitive, with equality only for the same text.
#include "guncelleme/surum.h"

#include "denetle.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  using namespace velmora;
  const auto satirlar = fuzz::satirlara_bol(fuzz::metin(veri, boyut));
  std::vector<std::pair<std::string_view, AnlamsalSurum>> s;
  for (std::size_t i = 0; i < satirlar.size() && i < 3; ++i) {
    if (auto v = surum_coz(satirlar[i])) s.emplace_back(satirlar[i], std::move(*v));
  }
  const auto isaret = [](int n) { return (n > 0) - (n < 0); };
  for (const auto& [ta, a] : s) {
    DENETLE(surum_karsilastir(a, a) == 0);
    for (const auto& [tb, b] : s) {
      const int ab = surum_karsilastir(a, b);
      DENETLE(isaret(ab) == -isaret(surum_karsilastir(b, a)));
      DENETLE((ab == 0) == (ta == tb));
      for (const auto& [tc, c] : s) {
        if (ab <= 0 && surum_karsilastir(b, c) <= 0) DENETLE(surum_karsilastir(a, c) <= 0);
      }
    }
  }
  return 0;
}
