#pragma once
#include <string>
#include <string_view>

namespace velmora {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool utf8_gecerli(std::string_view s);

// ASCII-only lower-casing (A-Z to a-z), as header comparisons need.
std::string ascii_kucuk(std::string_view s);

bool baslar(std::string_view s, std::string_view on_ek);

// Percent-encodes every byte but RFC 3986's unreserved characters and those
// in `ayrica_serbest`, as upper-case %XX.
std::string yuzde_kodla(std::string_view s, std::string_view ayrica_serbest = {});

}  // namespace velmora
