// Strict Base64: only the canonical text of some bytes decodes.
#include "temel/base64.h"

#include "denetle.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  const auto s = velmora::fuzz::metin(veri, boyut);
  if (const auto bayt = velmora::base64_coz(s)) DENETLE(velmora::base64_kodla(*bayt) == s);
  const auto geri = velmora::base64_coz(velmora::base64_kodla(s));
  DENETLE(geri && *geri == s);
  return 0;
}
