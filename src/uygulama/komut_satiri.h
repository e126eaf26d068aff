#pragma once
// The program's command line: read before anything else starts, so a wrong
// option opens no window and touches no data folder.
#include <optional>
#include <span>
#include <string>

namespace velmora {

struct KomutSatiri {
  enum class Is { Calistir, Surum, Yardim, Hatali };
  Is is = Is::Calistir;
  bool tam_ekran = false;  // the main window opens full screen (till terminals)
  std::string hatali;      // Is::Hatali: the first argument not understood
};

// `argumanlar` without the program's name. An argument not understood wins
// over everything; then --help, then --version.
KomutSatiri komut_satirini_coz(std::span<const char* const> argumanlar);

// The text of --help: options and environment variables.
std::string kullanim_metni();

// For --version, --help and a wrong argument: writes the answer (stdout, or
// stderr for a wrong argument) and gives the exit code (0, 0, 2). Nothing
// when the program is to run.
std::optional<int> hemen_yanitla(const KomutSatiri& komut);

}  // namespace velmora
