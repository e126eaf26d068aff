#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

std::string base64_kodla(std::string_view bayt);

// Only the canonical text of some bytes is accepted: exact padding, no stray
// bits, nothing outside the alphabet, nothing after the padding.
std::optional<std::string> base64_coz(std::string_view metin);

}  // namespace velmora
