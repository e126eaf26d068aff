#include <algorithm>

#include "yazici/yazici.h"

namespace velmora {
namespace {

// Lower-cases as the Unicode default (language-independent) mapping would,
// as far as it can matter here: the keywords are made of a-z, digits, space,
// "-", "/" and "ş". The only upper-case characters whose lower case holds one
// of those are A-Z, U+015E (Ş -> ş), U+212A (Kelvin sign -> k) and U+0130
// (İ -> "i" + U+0307, which is why "FİŞ" is not "fiş"). Everything else is
// kept as it is: whatever its lower case, it cannot complete a keyword.
std::string fis_icin_kucuk(std::string_view s) {
  std::string r;
  r.reserve(s.size() + 4);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= 'A' && c <= 'Z') {
      r.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (s.compare(i, 2, "\xC5\x9E") == 0) {
      r += "\xC5\x9F";
      ++i;
    } else if (s.compare(i, 2, "\xC4\xB0") == 0) {
      r += "i\xCC\x87";
      ++i;
    } else if (s.compare(i, 3, "\xE2\x84\xAA") == 0) {
      r.push_back('k');
      i += 2;
    } else {
      r.push_back(c);
    }
  }
  return r;
}

}  // namespace

bool fis_yazicisi_mi(std::string_view ad, std::string_view surucu, std::string_view port) {
  std::string birlesik;
  birlesik.append(ad).append(" ").append(surucu).append(" ").append(port);
  const std::string kucuk = fis_icin_kucuk(birlesik);
  return std::any_of(FIS_KELIMELERI.begin(), FIS_KELIMELERI.end(),
                     [&](std::string_view k) { return kucuk.find(k) != std::string::npos; });
}

}  // namespace velmora
