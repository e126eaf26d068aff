#pragma once
// Minisign signatures: the public key the updates are signed with, and the
// check of a signature file against a downloaded installer.
#include <array>
#include <cstdint>
#include <string_view>

#include "temel/hata.h"

namespace velmora {

struct AcikAnahtar {
  std::array<std::uint8_t, 8> kimlik{};    // key id, as stored in the key line
  std::array<std::uint8_t, 32> anahtar{};  // Ed25519 public key
};

// `base64`: Base64 of the public-key file (a comment line and a key line,
// each ended by a line feed).
Sonuc<AcikAnahtar> acik_anahtar_coz(std::string_view base64);

// `imza_base64`: Base64 of the signature file. Checks, in this order: the
// layout, the algorithm ("Ed" over the data, "ED" over its BLAKE2b-512), the
// key id, the signature over the data, and the global signature over the
// signature and its trusted comment. Nothing short of all of them passes.
// Gives the trusted comment, which the checks have shown to be the signer's.
Sonuc<std::string> imza_dogrula(const AcikAnahtar& anahtar, std::string_view imza_base64,
                                std::string_view veri);

}  // namespace velmora
