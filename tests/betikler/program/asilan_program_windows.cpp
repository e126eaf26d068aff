// A program that hangs on request, for the test of scripts/wine-calistir.sh
// (tests/betikler/wine_calistir_testi.sh): the wrapper must show what its
// threads are doing, end it and run it once more, and must not run again a
// program that fails on its own.
//
//   asilan.exe bekle              prints "basladi", then never ends: the main thread
//                                 and one more each wait in a function of their own
//   asilan.exe ilk-kez-bekle DOSYA  hangs as above if DOSYA does not exist (making it),
//                                 otherwise prints "ikinci" and ends with 0
//   asilan.exe cik N              prints "cikiyor N" and ends with code N
//   asilan.exe sessiz N           ends with code N, printing nothing
//   asilan.exe ilk-kez-sessiz DOSYA  as "sessiz 5" if DOSYA does not exist (making it),
//                                 otherwise prints "ikinci" and ends with 0
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Not inlined, so that their names stand in the backtraces the test reads.
[[noreturn]] __attribute__((noinline)) void yan_is_parcacigi_bekliyor() {
  for (;;) {
    Sleep(INFINITE);
  }
}

[[noreturn]] __attribute__((noinline)) void ana_is_parcacigi_bekliyor() {
  HANDLE olay = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (;;) {
    WaitForSingleObject(olay, INFINITE);
  }
}

[[noreturn]] void asil() {
  std::thread(yan_is_parcacigi_bekliyor).detach();
  std::printf("basladi\n");
  std::fflush(stdout);
  ana_is_parcacigi_bekliyor();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "bekle") == 0) {
    asil();
  }
  if (argc == 3 && std::strcmp(argv[1], "ilk-kez-bekle") == 0) {
    if (!std::filesystem::exists(argv[2])) {
      std::ofstream(argv[2]) << "ilk\n";
      asil();
    }
    std::printf("ikinci\n");
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "sessiz") == 0) return std::atoi(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "ilk-kez-sessiz") == 0) {
    if (!std::filesystem::exists(argv[2])) {
      std::ofstream(argv[2]) << "ilk\n";
      return 5;
    }
    std::printf("ikinci\n");
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "cik") == 0) {
    std::printf("cikiyor %s\n", argv[2]);
    return std::atoi(argv[2]);
  }
  std::fprintf(stderr, "kullanım: asilan.exe bekle | ilk-kez-bekle DOSYA | cik N\n");
  return 2;
}
