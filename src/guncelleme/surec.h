#pragma once
#include <chrono>
#include <cstddef>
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

// Runs `program` (looked up in PATH) with `argumanlar`, no shell involved,
// and gives what it wrote on standard output once it has ended with exit
// code 0. Its standard error is discarded. Fails when it cannot start, ends
// otherwise, writes more than `azami` bytes or runs past `sure` (it is then
// killed). Blocking: run it on the blocking pool.
Sonuc<std::string> calistir_ve_oku(const std::string& program,
                                   const std::vector<std::string>& argumanlar, std::size_t azami,
                                   std::chrono::milliseconds sure);

}  // namespace velmora
