#pragma once
// The whole program, from its arguments to its exit code. Each OS's entry
// (main_*.cpp) only hands the arguments over as UTF-8.
#include <span>

namespace velmora {

// `argumanlar`: without the program's own name. Returns only for --version,
// --help and a wrong argument; a run ends the process itself.
int program(std::span<const char* const> argumanlar);

}  // namespace velmora
