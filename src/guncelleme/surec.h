#pragma once
#include <string>
#include <vector>

#include "temel/hata.h"

namespace velmora {

// Starts `program` (a path, or a name looked up in PATH) with `argumanlar`,
// no shell involved, in a session of its own and with none of this
// process's files open beyond the standard three, so that it outlives this
// process. Does not wait for it.
Sonuc<void> ayrik_baslat(const std::string& program,
                         const std::vector<std::string>& argumanlar = {});

}  // namespace velmora
