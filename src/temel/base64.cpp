#include "temel/base64.h"

#include <sodium.h>

#include <algorithm>

namespace velmora {
namespace {

// The codec is pure table work: it needs neither sodium_init nor the RNG.
constexpr int VARYANT = sodium_base64_VARIANT_ORIGINAL;

}  // namespace

std::string base64_kodla(std::string_view bayt) {
  std::string metin(sodium_base64_ENCODED_LEN(bayt.size(), VARYANT), '\0');
  sodium_bin2base64(metin.data(), metin.size(), reinterpret_cast<const unsigned char*>(bayt.data()),
                    bayt.size(), VARYANT);
  metin.pop_back();  // the terminating NUL
  return metin;
}

std::optional<std::string> base64_coz(std::string_view metin) {
  // libsodium 1.0.18 reads every byte from 0x80 up as '/'; none is Base64.
  if (std::any_of(metin.begin(), metin.end(), [](char c) { return (c & 0x80) != 0; }))
    return std::nullopt;
  std::string bayt(metin.size() / 4 * 3, '\0');
  std::size_t uzunluk = 0;
  // No end pointer: then the whole text must be consumed, so trailing junk,
  // surplus padding and characters of the URL-safe alphabet fail instead of
  // silently ending the decode early.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bayt.data()), bayt.size(), metin.data(),
                        metin.size(), nullptr, &uzunluk, nullptr, VARYANT) != 0) {
    return std::nullopt;
  }
  bayt.resize(uzunluk);
  return bayt;
}

}  // namespace velmora
