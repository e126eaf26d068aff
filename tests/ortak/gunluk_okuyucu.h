#pragma once
// The log as tests read it: one message per line, without its time.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ortak/gecici_klasor.h"

namespace velmora::test {

// The messages of the log file at `yol` in order; none when it is missing.
inline std::vector<std::string> gunluk_satirlari(const std::filesystem::path& yol) {
  std::vector<std::string> satirlar;
  std::istringstream g(dosya_oku(yol));
  for (std::string s; std::getline(g, s);) satirlar.push_back(s.substr(s.find(' ') + 1));
  return satirlar;
}

}  // namespace velmora::test
