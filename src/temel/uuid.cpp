#include "temel/uuid.h"

#include <sodium.h>

#include <array>
#include <cstddef>

namespace velmora {

std::string uuid_v4() {
  static const bool hazir = sodium_init() >= 0;
  (void)hazir;  // randombytes works without it; init only picks the best source once
  std::array<unsigned char, 16> b{};
  randombytes_buf(b.data(), b.size());
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char HEX[] = "0123456789abcdef";
  std::string s;
  s.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += HEX[b[i] >> 4];
    s += HEX[b[i] & 0x0F];
  }
  return s;
}

}  // namespace velmora
