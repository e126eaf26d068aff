#pragma once
// Where the web view shows the program's scheme under an ordinary host
// (WebView2: http://velmora.localhost), the same address in two forms: the
// page's, and the scheme's (velmora://localhost), which the handler and the
// scheme path work in.
#include <optional>
#include <string>
#include <string_view>

namespace velmora::kabuk {

inline constexpr std::string_view SAYFA_KOKU = "http://velmora.localhost";
inline constexpr std::string_view SEMA_KOKU = "velmora://localhost";

// The scheme's form of a page address on SAYFA_KOKU (host in any letter
// case, the default port allowed); nothing for any other address.
std::optional<std::string> sema_bicimi(std::string_view sayfa_adresi);

// The page's form of an address on SEMA_KOKU; any other address unchanged.
std::string sayfa_bicimi(std::string_view sema_adresi);

}  // namespace velmora::kabuk
