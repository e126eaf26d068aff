#pragma once
// The list of serial ports offered to the user.
#include <string>
#include <vector>

#include "seri/seri_port.h"

namespace velmora {

struct SeriPort {
  std::string ad;
  std::string tanim;
  bool operator==(const SeriPort&) const = default;
};

// Maps and orders what the system lists: COM2 before COM10, names without
// a number last, in the system's order.
std::vector<SeriPort> portlari_sirala(const std::vector<HamPort>& ham);

// Blocking; empty when the system cannot be asked.
std::vector<SeriPort> portlari_listele();

}  // namespace velmora
