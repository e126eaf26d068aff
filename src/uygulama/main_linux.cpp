/*
 * Hands the arguments after the program's own name to program().
 */
#include <cstddef>

#include "uygulama/program.h"

int main(int argc, char** argv) {
  return velmora::program(
      {argv + (argc > 0 ? 1 : 0), static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)});
}
