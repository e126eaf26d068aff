#pragma once
// Small UTF-8 helpers for texts that come from devices and pages.
#include <string>
#include <string_view>

namespace velmora {

// Decodes `s` as UTF-8, replacing every invalid sequence (each maximal
// invalid subpart) with U+FFFD.
std::string utf8_onar(std::string_view s);

// The Unicode White_Space property.
bool unicode_bosluk_mu(char32_t c);

// Removes White_Space characters at both ends of valid UTF-8 text; white
// space inside stays. Bytes that are not valid UTF-8 count as non-space.
std::string unicode_bosluk_kirp(std::string_view s);

}  // namespace velmora
