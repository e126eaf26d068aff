#pragma once
#include <string>
#include <string_view>

namespace velmora {

// The script that dispatches `velmora-barkod` on `window` with the scan as
// its detail. The scan goes in as a JSON string literal, so no quotation
// mark, backslash or line separator in it can end the literal early.
std::string barkod_betigi(std::string_view tarama);

}  // namespace velmora
