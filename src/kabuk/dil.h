#pragma once
// The "accept-language" value a browser would send for the user's locale.
#include <string>
#include <vector>

namespace velmora::kabuk {

// `dil_adlari`: the locale names in order of preference, as the C library
// gives them ("tr_TR.UTF-8", "tr_TR", "tr", "C"). "en-US,en;q=0.9" when none
// names a language.
std::string kabul_dili(const std::vector<std::string>& dil_adlari);

}  // namespace velmora::kabuk
