#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-pre][+build]) and their order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct AnlamsalSurum {
  std::uint64_t ana = 0, ara = 0, yama = 0;
  std::vector<std::string> on_surum;  // dot-separated identifiers after "-"
  std::vector<std::string> yapi;      // dot-separated identifiers after "+"
};

// Strict parse: no leading "v", no leading zeros in numeric parts, no empty
// identifiers, only [0-9A-Za-z-] inside identifiers.
std::optional<AnlamsalSurum> surum_coz(std::string_view metin);

// <0, 0, >0. Major, minor, patch, then pre-release (a release ranks above its
// pre-releases); for otherwise equal versions the build part decides (none
// ranks below any).
int surum_karsilastir(const AnlamsalSurum& a, const AnlamsalSurum& b);

}  // namespace velmora
