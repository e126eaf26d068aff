#pragma once
// The "location" of a server answer as the web view may see it. A plain
// function without the async runtime, so that the fuzz harnesses can build it.
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The local form of a server "location" (a path, or velmora://localhost with
// a path starting "//"; never protocol-relative), or nothing when the
// redirect leaves the server.
std::optional<std::string> konum_yeniden_yaz(std::string_view sunucu, std::string_view deger);

}  // namespace velmora
