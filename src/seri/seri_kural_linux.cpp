#include "seri/seri_ayar.h"
#include "seri/seri_aygiti_linux.h"

namespace velmora {

// Serial ports are device nodes: /dev/ttyUSB0, /dev/serial/by-id/...
PortKurali platform_port_kurali() {
  return PortKurali::AygitYolu;
}

bool dogrula(const SeriAyar& ayar) {
  if (!dogrula(ayar, PortKurali::AygitYolu)) return false;
  return ayar.port.empty() || seri_aygiti_bul(ayar.port, calisan_seri_kurali()).tamam();
}

}  // namespace velmora
