#pragma once
#include <filesystem>
#include <string>

namespace velmora {

// A path as UTF-8 text, whatever the system's own encoding: for messages and
// for libraries that take UTF-8 names (SQLite). path::string() would be the
// ANSI code page on Windows and lose a folder such as C:\Users\Şükrü.
inline std::string utf8_yol(const std::filesystem::path& yol) {
  const auto u8 = yol.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace velmora
