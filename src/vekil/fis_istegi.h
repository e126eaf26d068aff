#pragma once
// The body of a print request. Plain functions without the async runtime, so
// that the fuzz harnesses can build them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// A print job's data holds at most this many bytes.
inline constexpr std::size_t FIS_SINIRI = 262144;

struct FisIstegi {
  std::string yazici;
  std::string veri;
};

// Reads a print request body: "yazici" trimmed and not empty, "veri" strict
// Base64 of 1 to FIS_SINIRI bytes. Nothing when it is not such a request.
std::optional<FisIstegi> fis_istegini_oku(std::string_view govde);

// Standard-alphabet Base64 with canonical "=" padding, nothing else: no line
// breaks, no URL-safe letters, no leftover bits. Nothing on any fault or when
// the result would exceed `sinir` bytes.
std::optional<std::string> base64_coz_kati(std::string_view metin, std::size_t sinir);

}  // namespace velmora
