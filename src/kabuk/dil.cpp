/*
 * Turns locale names into an "accept-language" value: names are cleaned into language tags,
 * gathered without duplicates in order of preference, then joined with falling weights.
 */
#include "kabuk/dil.h"

#include <algorithm>

namespace velmora::kabuk {

std::string kabul_dili(const std::vector<std::string>& dil_adlari) {
  std::vector<std::string> etiketler;
  for (const auto& ad : dil_adlari) {
    if (ad.empty() || ad == "C" || ad == "POSIX") continue;
    // Codeset and modifier are no part of a language tag.
    std::string e = ad.substr(0, ad.find_first_of(".@"));
    // The cut can leave nothing (".UTF-8") or uncover the plain locale ("C.UTF-8"), so both are
    // tested again.
    if (e.empty() || e == "C" || e == "POSIX") continue;
    std::replace(e.begin(), e.end(), '_', '-');
    bool gecerli = true;
    for (char c : e) {
      gecerli = gecerli && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-');
    }
    if (!gecerli) continue;
    if (std::find(etiketler.begin(), etiketler.end(), e) == etiketler.end()) etiketler.push_back(e);
    // A browser also offers the bare language after a regional one.
    const auto tire = e.find('-');
    if (tire != std::string::npos) {
      std::string dil = e.substr(0, tire);
      if (std::find(etiketler.begin(), etiketler.end(), dil) == etiketler.end()) {
        etiketler.push_back(std::move(dil));
      }
    }
  }
  if (etiketler.empty()) etiketler = {"en-US", "en"};
  std::string s;
  // Weights have one decimal digit, so ten entries fit: the first has none, the second gets 0.9
  // and the tenth 0.1. For example "tr_TR.UTF-8", "tr_TR", "tr", "C" gives "tr-TR,tr;q=0.9".
  for (std::size_t i = 0; i < etiketler.size() && i < 10; ++i) {
    if (i > 0) {
      s += ',';
      s += etiketler[i];
      s += ";q=0.";
      s += static_cast<char>('0' + (10 - i));
    } else {
      s += etiketler[i];
    }
  }
  return s;
}

}  // namespace velmora::kabuk
