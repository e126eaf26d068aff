// The minisign readers: each input is tried as Base64 of a public-key file
// and as Base64 of a signature file for a fixed key and installer. The seeds
// are signatures made for that installer with the key below (its secret key
// was thrown away), so mutations start from files that pass every check.
#include "guncelleme/imza.h"

#include "denetle.h"
#include "temel/base64.h"

namespace {

constexpr std::string_view ANAHTAR =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgREYzMDdCQUY0NDBGMkNBMQpSV1NoTEE5RXIz"
    "c3czMm9KdThicUk4ZDQxbXFjalZXUHRPb3lUVGhNVmcxN1krQng0MlU4bmJRVAo=";
constexpr std::string_view KURULUM = "velmora fuzz\n";

// The trusted comments of the seed signatures, the only ones that can pass.
bool imzali_yorum(std::string_view dosya) {
  const auto bas = dosya.find("\ntrusted comment: ");
  if (bas == std::string_view::npos) return false;
  std::string_view yorum = dosya.substr(bas + 18);
  yorum = yorum.substr(0, yorum.find('\n'));
  if (!yorum.empty() && yorum.back() == '\r') yorum.remove_suffix(1);
  return yorum == "timestamp:1750000000 file:velmora.AppImage surum:0.6.0" ||
         yorum == "timestamp:1750000000 file:velmora.AppImage";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  using namespace velmora;
  static const AcikAnahtar anahtar = acik_anahtar_coz(ANAHTAR).deger();
  const auto s = fuzz::metin(veri, boyut);
  (void)acik_anahtar_coz(s);
  if (imza_dogrula(anahtar, s, KURULUM)) {
    // The global signature binds the trusted comment: no other text passes.
    if (const auto dosya = base64_coz(s)) DENETLE(imzali_yorum(*dosya));
  }
  return 0;
}
