// The body of POST /__masaustu/yazdir, and its strict Base64 on its own.
#include "vekil/fis_istegi.h"

#include "denetle.h"
#include "temel/base64.h"
#include "temel/unicode.h"

// Runs the same bytes through the request parser and the bounded Base64 decoder, checking only
// what each accepts.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  using namespace velmora;
  const auto s = fuzz::metin(veri, boyut);
  if (const auto istek = fis_istegini_oku(s)) {
    DENETLE(!istek->yazici.empty() && unicode_bosluk_kirp(istek->yazici) == istek->yazici);
    DENETLE(!istek->veri.empty() && istek->veri.size() <= FIS_SINIRI);
  }
  // 48 bytes take 64 Base64 characters, so even short inputs can cross the bound.
  constexpr std::size_t SINIR = 48;
  if (const auto bayt = base64_coz_kati(s, SINIR)) {
    DENETLE(bayt->size() <= SINIR && base64_kodla(*bayt) == s);
  }
  return 0;
}
