/*
 * Checks header text byte by byte and hands out views into the caller's data, which must outlive
 * them.
 */
#include "temel/baslik_araclari.h"

namespace velmora {

bool gorunur_ascii(std::string_view s) {
  for (unsigned char c : s) {
    if (!((c >= 0x20 && c < 0x7F) || c == '\t')) return false;
  }
  return true;
}

bool baslik_degeri_gecerli(std::string_view s) {
  // Unsigned, because a signed char from 0x80 up would be negative and fail the test below 0x20.
  for (unsigned char c : s) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

std::optional<std::string_view> ilk_baslik(const std::vector<Baslik>& basliklar,
                                           std::string_view ad) {
  for (const auto& [a, d] : basliklar) {
    if (a != ad) continue;
    if (!gorunur_ascii(d)) return std::nullopt;
    return std::string_view(d);
  }
  return std::nullopt;
}

std::vector<std::string_view> bol(std::string_view s, char ayrac) {
  std::vector<std::string_view> parcalar;
  for (;;) {
    const auto i = s.find(ayrac);
    if (i == std::string_view::npos) {
      parcalar.push_back(s);
      return parcalar;
    }
    parcalar.push_back(s.substr(0, i));
    // "a;;b" gives "a", "" and "b"; an empty text gives one empty piece.
    s.remove_prefix(i + 1);
  }
}

}  // namespace velmora
