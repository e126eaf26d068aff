#include "temel/metin.h"

namespace velmora {

bool utf8_gecerli(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t uzunluk;
    char32_t kod;
    char32_t alt;
    if (c >= 0xC2 && c <= 0xDF) {
      uzunluk = 2, kod = c & 0x1F, alt = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      uzunluk = 3, kod = c & 0x0F, alt = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      uzunluk = 4, kod = c & 0x07, alt = 0x10000;
    } else {
      return false;
    }
    if (n - i < uzunluk) return false;
    for (std::size_t k = 1; k < uzunluk; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      kod = (kod << 6) | (d & 0x3F);
    }
    if (kod < alt || kod > 0x10FFFF || (kod >= 0xD800 && kod <= 0xDFFF)) return false;
    i += uzunluk;
  }
  return true;
}

std::string ascii_kucuk(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

bool baslar(std::string_view s, std::string_view on_ek) {
  return s.substr(0, on_ek.size()) == on_ek;
}

std::string yuzde_kodla(std::string_view s, std::string_view ayrica_serbest) {
  static const char* const HEX = "0123456789ABCDEF";
  std::string r;
  r.reserve(s.size());
  for (unsigned char c : s) {
    const bool serbest = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                         ayrica_serbest.find(static_cast<char>(c)) != std::string_view::npos;
    if (serbest) {
      r += static_cast<char>(c);
    } else {
      r += '%';
      r += HEX[c >> 4];
      r += HEX[c & 15];
    }
  }
  return r;
}

}  // namespace velmora
