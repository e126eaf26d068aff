// An answer's header lines and body pieces as a server may send them. The
// first byte picks the body limit and whether the request was HEAD; each
// following line is a header line, or a body piece when it starts with '#'.
#include "vekil/yanit_toplayici.h"

#include <algorithm>

#include "denetle.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  using namespace velmora;
  if (boyut == 0) return 0;
  const std::size_t sinir = static_cast<std::size_t>(veri[0] >> 1) * 64;
  YanitToplayici t(sinir, veri[0] & 1);
  for (std::string_view satir : fuzz::satirlara_bol(fuzz::metin(veri + 1, boyut - 1))) {
    if (!satir.empty() && satir.front() == '#') {
      const std::size_t once = t.govde.size();
      const bool alindi = t.govde_parcasi(satir.substr(1));
      DENETLE(alindi == (once + satir.size() - 1 <= sinir));
    } else {
      DENETLE(t.baslik_satiri(std::string(satir) + "\r\n") == (t.baslik_boyu <= BASLIK_SINIRI));
    }
    DENETLE(t.durum <= 999);
    DENETLE(t.govde.size() <= sinir);
    // A "content-length" never reserves past the limit, whatever it says.
    const std::size_t ayrilabilir = std::max(std::min(sinir, ON_AYIRMA_SINIRI), t.govde.size());
    DENETLE(t.govde.capacity() <= 2 * ayrilabilir + 64);
    for (const auto& [ad, deger] : t.basliklar) {
      DENETLE(ad.find(':') == std::string::npos);
      DENETLE(std::none_of(ad.begin(), ad.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
    }
  }
  return 0;
}
