#pragma once
// A fresh folder under the system temp dir, removed with everything in it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace velmora::test {

class GeciciKlasor {
 public:
  // A random name taken only if nobody has it yet (create_directory says
  // so), readable by the owner alone, as mkdtemp would make it.
  GeciciKlasor() {
    const auto kok = std::filesystem::temp_directory_path();
    std::random_device rastgele;
    for (int deneme = 0; deneme < 100; ++deneme) {
      char ad[32];
      std::snprintf(ad, sizeof ad, "velmora-test-%08x", static_cast<unsigned>(rastgele()));
      std::error_code ec;
      if (std::filesystem::create_directory(kok / ad, ec)) {
        yol_ = kok / ad;
        std::filesystem::permissions(yol_, std::filesystem::perms::owner_all, ec);
        return;
      }
    }
    std::abort();  // no test can run without its folder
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
