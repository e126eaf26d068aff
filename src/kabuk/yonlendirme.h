#pragma once
// How the shell follows a 3xx answer on the program's scheme, the way a
// browser does: the web view follows none for a custom scheme.
#include <cstdint>
#include <optional>
#include <string>

namespace velmora::kabuk {

inline constexpr int EN_COK_YONLENDIRME = 20;

struct YonlendirmeAdimi {
  std::string yontem;
  bool govde_kalir = false;  // 307 and 308 keep method and body
};

// Nothing when `durum` is not a redirect that is followed.
std::optional<YonlendirmeAdimi> yonlendirme_adimi(std::uint16_t durum, const std::string& yontem);

}  // namespace velmora::kabuk
