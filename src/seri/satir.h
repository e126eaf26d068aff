#pragma once
// Cuts a reader's byte stream into scans.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A line longer than this many bytes is dropped whole.
inline constexpr std::size_t SATIR_SINIRI = 256;

// Cleans a finished line: invalid UTF-8 becomes U+FFFD, control characters
// (U+0000..U+001F, U+007F..U+009F) go, white space goes at both ends.
// Nothing when no text is left.
std::optional<std::string> satiri_temizle(std::string_view satir);

class SatirCozucu {
 public:
  // Feeds one chunk; answers the scans it finished, in order.
  std::vector<std::string> ekle(std::string_view parca);
  // Ends the current line (after silence); its scan, if it yields one.
  std::optional<std::string> bitir();

 private:
  std::string satir_;  // at most SATIR_SINIRI bytes
  bool tasti_ = false;
};

}  // namespace velmora
