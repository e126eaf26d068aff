#pragma once
// A fresh folder under the system temp dir, removed with everything in it.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace velmora::test {

class GeciciKlasor {
 public:
  GeciciKlasor() {
    std::string sablon = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    yol_ = mkdtemp(sablon.data());
  }
  ~GeciciKlasor() {
    std::error_code ec;
    std::filesystem::remove_all(yol_, ec);
  }
  GeciciKlasor(const GeciciKlasor&) = delete;
  GeciciKlasor& operator=(const GeciciKlasor&) = delete;
  const std::filesystem::path& yol() const { return yol_; }

 private:
  std::filesystem::path yol_;
};

inline std::string dosya_oku(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void dosya_yaz(const std::filesystem::path& p, const std::string& icerik) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << icerik;
}

}  // namespace velmora::test
