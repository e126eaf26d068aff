// A windowed program (-mwindows) with a wide entry (-municode): the
// arguments arrive as UTF-16 from the system, whatever the code page, and
// reach the program as UTF-8.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "temel/utf16_windows.h"
#include "uygulama/program.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> argumanlar;
  int n = 0;
  if (LPWSTR* w = CommandLineToArgvW(GetCommandLineW(), &n)) {
    for (int i = 1; i < n; ++i) argumanlar.push_back(velmora::utf8(w[i]));
    LocalFree(w);
  }
  std::vector<const char*> isaretciler;
  for (const auto& a : argumanlar) isaretciler.push_back(a.c_str());
  return velmora::program(isaretciler);
}
