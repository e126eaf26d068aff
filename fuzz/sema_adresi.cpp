// The scheme task's check of a request URI: only velmora://localhost
// followed by a path (or nothing) reaches the router.
#include "denetle.h"
#include "temel/metin.h"
#include "vekil/istek_yolu.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  using namespace velmora;
  const auto uri = fuzz::metin(veri, boyut);
  if (!sema_adresi_gecerli(uri)) return 0;
  constexpr std::string_view KOK = "velmora://localhost";
  DENETLE(baslar(uri, KOK));
  const auto kalan = uri.substr(KOK.size());
  DENETLE(kalan.empty() || kalan[0] == '/' || kalan[0] == '?' || kalan[0] == '#');
  DENETLE(baslar(yol(uri), "/"));
  return 0;
}
