#pragma once
#include <string>
#include <string_view>

namespace velmora {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool utf8_gecerli(std::string_view s);

// ASCII-only lower-casing (A-Z to a-z), as header comparisons need.
char ascii_kucuk(char c);
std::string ascii_kucuk(std::string_view s);

// ASCII letters compared without case; every other byte as it is.
bool harfsiz_esit(std::string_view a, std::string_view b);

bool baslar(std::string_view s, std::string_view on_ek);

// Trims, each named by what it takes off both ends. The Unicode one,
// unicode_bosluk_kirp, is in unicode.h.
// Spaces and tabs: HTTP's optional white space, a cookie's white space.
std::string_view bosluk_sekme_kirp(std::string_view s);
// The six ASCII white-space bytes: space, \t, \n, \v, \f, \r.
std::string_view ascii_bosluk_kirp(std::string_view s);

// Percent-encodes every byte but RFC 3986's unreserved characters and those
// in `ayrica_serbest`, as upper-case %XX.
std::string yuzde_kodla(std::string_view s, std::string_view ayrica_serbest = {});

}  // namespace velmora
