#include "seri/seri_ayar.h"

namespace velmora {

// Serial ports are device nodes: /dev/ttyUSB0, /dev/serial/by-id/...
PortKurali platform_port_kurali() {
  return PortKurali::AygitYolu;
}

}  // namespace velmora
