#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The server base address from VELMORA_SUNUCU's value (nullopt: unset).
// Taken when it is UTF-8 and starts with "http"; else the built-in default.
// Every trailing "/" is removed; nothing else is checked.
std::string sunucu_sec(std::optional<std::string_view> ortam_degeri);

}  // namespace velmora
