/*
 * Byte-level text helpers that depend on no locale: UTF-8 checking, ASCII case folding, prefix
 * test, trimming and percent-encoding. The trims return views into the caller's buffer, which must
 * outlive them, while lower-casing and encoding build new strings.
 */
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
    // C0 and C1 could only begin overlong forms, and 80 to BF are continuation bytes, so none of
    // them may lead. alt is the smallest code point that needs this length.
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
    // E2 82 AC gives 0x20AC and passes. E0 80 80 gives 0, below 0x800, so it is overlong; ED A0 80
    // gives the surrogate 0xD800; F4 90 80 80 gives 0x110000, too high.
    if (kod < alt || kod > 0x10FFFF || (kod >= 0xD800 && kod <= 0xDFFF)) return false;
    i += uzunluk;
  }
  return true;
}

char ascii_kucuk(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_kucuk(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = ascii_kucuk(c);
  return r;
}

bool harfsiz_esit(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_kucuk(a[i]) != ascii_kucuk(b[i])) return false;
  }
  return true;
}

// A text shorter than the prefix yields a shorter piece and so false; an empty prefix always
// matches.
bool baslar(std::string_view s, std::string_view on_ek) {
  return s.substr(0, on_ek.size()) == on_ek;
}

namespace {

template <class Kume>
std::string_view kirp(std::string_view s, Kume icinde) {
  while (!s.empty() && icinde(s.front())) s.remove_prefix(1);
  while (!s.empty() && icinde(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string_view bosluk_sekme_kirp(std::string_view s) {
  return kirp(s, [](char c) { return c == ' ' || c == '\t'; });
}

std::string_view ascii_bosluk_kirp(std::string_view s) {
  return kirp(s, [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  });
}

std::string yuzde_kodla(std::string_view s, std::string_view ayrica_serbest) {
  static const char* const HEX = "0123456789ABCDEF";
  std::string r;
  r.reserve(s.size());
  // Unsigned, so that c >> 4 stays a valid index for bytes from 0x80 up: C3 A7 becomes %C3%A7.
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
