// The reader settings a page posts (and the stored copy read at start-up).
#include "seri/seri_ayar.h"

#include "denetle.h"
#include "temel/metin.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  using namespace velmora;
  const auto ayar = seri_ayar_oku(fuzz::metin(veri, boyut));
  if (!ayar) return 0;
  DENETLE(seri_ayar_oku(seri_ayar_metni(*ayar)) == ayar);  // the stored form reads back
  if (dogrula(*ayar, PortKurali::AygitYolu) && !ayar->port.empty()) {
    DENETLE(baslar(ayar->port, "/dev/") && ayar->port.find("..") == std::string::npos);
    DENETLE(ayar->port.find('\0') == std::string::npos);
  }
  if (dogrula(*ayar, PortKurali::Com) && !ayar->port.empty()) DENETLE(baslar(ayar->port, "COM"));
  return 0;
}
