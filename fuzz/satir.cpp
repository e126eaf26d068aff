// A reader's byte stream cut into scans. The first byte sets the chunk size:
// the scans must not depend on how the bytes arrive.
#include "seri/satir.h"

#include <algorithm>

#include "denetle.h"
#include "temel/metin.h"
#include "temel/unicode.h"

namespace {

// `sinirli`: a scan of the line cutter, so from at most SATIR_SINIRI bytes,
// each of which may have become a 3-byte U+FFFD.
void tarama_denetle(const std::string& t, bool sinirli) {
  using namespace velmora;
  DENETLE(!t.empty() && (!sinirli || t.size() <= SATIR_SINIRI * 3));
  DENETLE(utf8_gecerli(t));
  DENETLE(unicode_bosluk_kirp(t) == t);
  DENETLE(std::none_of(t.begin(), t.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  }));
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {  // U+0080..U+009F
    const auto b2 = static_cast<unsigned char>(t[i + 1]);
    DENETLE(!(t[i] == '\xC2' && b2 >= 0x80 && b2 <= 0x9F));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  using namespace velmora;
  if (boyut == 0) return 0;
  const std::size_t parca = veri[0] % 16 + 1;
  const auto s = fuzz::metin(veri + 1, boyut - 1);

  SatirCozucu butun;
  auto bir_seferde = butun.ekle(s);
  if (auto son = butun.bitir()) bir_seferde.push_back(std::move(*son));

  SatirCozucu parcali;
  std::vector<std::string> parca_parca;
  for (std::size_t i = 0; i < s.size(); i += parca) {
    for (auto& t : parcali.ekle(s.substr(i, parca))) parca_parca.push_back(std::move(t));
  }
  if (auto son = parcali.bitir()) parca_parca.push_back(std::move(*son));

  DENETLE(bir_seferde == parca_parca);
  for (const auto& t : bir_seferde) tarama_denetle(t, true);
  if (auto t = satiri_temizle(s)) tarama_denetle(*t, false);
  return 0;
}
