/*
 * Repairs and trims UTF-8 text on top of one strict decoder. Both callers walk the text by the
 * decoder's signed result: a positive length is a valid character, a negative one the size of a
 * broken piece. The size is at least one byte either way, so their loops end.
 */
#include "temel/unicode.h"

#include <cstdint>

namespace velmora {
namespace {

constexpr std::string_view YEDEK = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid sequence at s[i], or the length of its maximal invalid
// subpart negated (at least one byte), with the code point in `kod`.
int sirali_coz(std::string_view s, std::size_t i, char32_t& kod) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    kod = b0;
    return 1;
  }
  int uzunluk;
  unsigned char alt = 0x80, ust = 0xBF;  // bounds of the second byte
  // C0 and C1 could only start overlong forms, so they fall to the last branch with stray
  // continuation bytes and F5 to FF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    uzunluk = 2;
    kod = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    uzunluk = 3;
    kod = b0 & 0x0F;
    // The narrowed second byte rejects overlong forms after E0 and F0, surrogates after ED, and
    // values above U+10FFFF after F4.
    if (b0 == 0xE0) alt = 0xA0;
    if (b0 == 0xED) ust = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    uzunluk = 4;
    kod = b0 & 0x07;
    if (b0 == 0xF0) alt = 0x90;
    if (b0 == 0xF4) ust = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k < uzunluk; ++k) {
    // Only the k bytes accepted so far are given up, so the offending byte is decoded afresh. E2
    // 82 at the end of the text returns -2 and becomes one U+FFFD.
    if (i + static_cast<std::size_t>(k) >= s.size()) return -k;
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    const unsigned char a = k == 1 ? alt : 0x80;
    const unsigned char u = k == 1 ? ust : 0xBF;
    if (b < a || b > u) return -k;
    // E2 82 AC goes 0x2, 0x82, 0x20AC.
    kod = (kod << 6) | (b & 0x3F);
  }
  return uzunluk;
}

}  // namespace

std::string utf8_onar(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t kod;
    const int n = sirali_coz(s, i, kod);
    if (n > 0) {
      r.append(s.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      r.append(YEDEK);
      i += static_cast<std::size_t>(-n);
    }
  }
  return r;
}

bool unicode_bosluk_mu(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string unicode_bosluk_kirp(std::string_view s) {
  std::size_t bas = 0;
  std::size_t son = 0;  // end of the last non-space character
  bool icerik = false;
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t kod = 0;
    const int n = sirali_coz(s, i, kod);
    const std::size_t adim = static_cast<std::size_t>(n > 0 ? n : -n);
    if (n < 0 || !unicode_bosluk_mu(kod)) {
      if (!icerik) bas = i;
      icerik = true;
      // Moves on with each non-space character, so inner spaces stay: " a b " ends with bas 1 and
      // son 4, giving "a b".
      son = i + adim;
    }
    i += adim;
  }
  if (!icerik) return {};
  return std::string(s.substr(bas, son - bas));
}

}  // namespace velmora
