// A server's "location" made local. The first byte picks the server base.
#include "vekil/konum.h"

#include <array>

#include "denetle.h"
#include "temel/baslik_araclari.h"
#include "temel/metin.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  using namespace velmora;
  static constexpr std::array<std::string_view, 3> SUNUCULAR = {
      "https://app.velmora.example", "http://127.0.0.1:8080", "http://h"};
  if (boyut == 0) return 0;
  const auto sunucu = SUNUCULAR[veri[0] % SUNUCULAR.size()];
  const auto r = konum_yeniden_yaz(sunucu, fuzz::metin(veri + 1, boyut - 1));
  if (!r) return 0;
  DENETLE(gorunur_ascii(*r));
  // A path on our own server: never protocol-relative, which would name
  // another host.
  DENETLE(!baslar(*r, "//"));
  DENETLE(baslar(*r, "/") || baslar(*r, "velmora://localhost//"));
  return 0;
}
