#pragma once
// Sets (or, given nothing, removes) an environment variable for the life of
// the object and restores it afterwards. Set it before any thread starts that
// may read the environment.
#include <cstdlib>
#include <optional>
#include <string>

namespace velmora::test {

// The platform's calls (one implementation file per OS).
void ortam_yaz(const std::string& ad, const std::string& deger);
void ortam_sil(const std::string& ad);

class OrtamDegiskeni {
 public:
  OrtamDegiskeni(std::string ad, const std::optional<std::string>& deger) : ad_(std::move(ad)) {
    if (const char* eski = std::getenv(ad_.c_str())) eski_ = eski;
    degistir(deger);
  }
  ~OrtamDegiskeni() {
    if (eski_) {
      ortam_yaz(ad_, *eski_);
    } else {
      ortam_sil(ad_);
    }
  }
  OrtamDegiskeni(const OrtamDegiskeni&) = delete;
  OrtamDegiskeni& operator=(const OrtamDegiskeni&) = delete;

  void degistir(const std::optional<std::string>& deger) {
    if (deger) {
      ortam_yaz(ad_, *deger);
    } else {
      ortam_sil(ad_);
    }
  }

 private:
  std::string ad_;
  std::optional<std::string> eski_;
};

}  // namespace velmora::test
