#pragma once
// The two parts of an address that the navigation rules look at.
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct AdresParcalari {
  std::string sema;   // lower case, without ':'
  std::string konak;  // lower case; empty when the address has no authority
};

// Nothing when the text has no valid scheme.
std::optional<AdresParcalari> adres_coz(std::string_view adres);

}  // namespace velmora
