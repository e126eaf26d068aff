#include "seri/seri_ayar.h"

namespace velmora {

// Serial ports are COM1 to COM256.
PortKurali platform_port_kurali() {
  return PortKurali::Com;
}

bool dogrula(const SeriAyar& ayar) {
  return dogrula(ayar, PortKurali::Com);
}

}  // namespace velmora
