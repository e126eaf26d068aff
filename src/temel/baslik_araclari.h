#pragma once
// Small helpers for header lists and cookie texts. Trimming and comparing
// without case are text helpers (metin.h).
#include <optional>
#include <string_view>
#include <vector>

#include "temel/http_tipleri.h"

namespace velmora {

// Every byte a visible ASCII character (space included) or a tab.
bool gorunur_ascii(std::string_view s);

// What a header value may carry, to the server or to the web view: no
// control byte but tab. Unlike gorunur_ascii, bytes from 0x80 pass.
bool baslik_degeri_gecerli(std::string_view s);

// The first header of that name, as text; nothing when it is missing or its
// value is not visible ASCII (a later repeat is not looked at).
std::optional<std::string_view> ilk_baslik(const std::vector<Baslik>& basliklar,
                                           std::string_view ad);

// Splits at every `ayrac`; empty pieces are kept.
std::vector<std::string_view> bol(std::string_view s, char ayrac);

}  // namespace velmora
