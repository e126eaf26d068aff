#include "temel/baslik_araclari.h"

namespace velmora {

bool gorunur_ascii(std::string_view s) {
  for (unsigned char c : s) {
    if (!((c >= 0x20 && c < 0x7F) || c == '\t')) return false;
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

std::string_view bosluk_kirp(std::string_view s) {
  auto bosluk = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && bosluk(s.front())) s.remove_prefix(1);
  while (!s.empty() && bosluk(s.back())) s.remove_suffix(1);
  return s;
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
    s.remove_prefix(i + 1);
  }
}

bool harfsiz_esit(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace velmora
