// The scheme task's check of a request URI: only velmora://localhost
// followed by a path (or nothing) reaches the router. Built with
// VELMORA_FUZZ_SEMA_ADRESI (fuzz/CMakeLists.txt).
#include "denetle.h"
#include "temel/metin.h"
#include "vekil/istek_yolu.h"

namespace velmora {
// Also declared by the router's header; repeated here so that this harness
// does not depend on which header carries it.
bool sema_adresi_gecerli(std::string_view uri);
}  // namespace velmora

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
