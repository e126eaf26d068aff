/*
 * Builds the page script from the embedded function text and a call with the origin.
 */
#include "kabuk/sayfa_yamasi.h"

#include <nlohmann/json.hpp>

namespace velmora::kabuk {

extern const unsigned char GOMULU_SAYFA_YAMASI[];

const char* sayfa_yamasi_metni() {
  return reinterpret_cast<const char*>(GOMULU_SAYFA_YAMASI);
}

std::string sayfa_yamasi(std::string_view koken) {
  // dump() quotes and escapes the origin, so the call gets one valid string literal.
  return std::string(sayfa_yamasi_metni()) + "(" + nlohmann::json(std::string(koken)).dump() +
         ");";
}

}  // namespace velmora::kabuk
