#pragma once
// Sets (or, given nothing, removes) an environment variable for the life of
// the object and restores it afterwards. Set it before any thread starts that
// may read the environment.
#include <stdlib.h>

#include <optional>
#include <string>

namespace velmora::test {

class OrtamDegiskeni {
 public:
  OrtamDegiskeni(std::string ad, const std::optional<std::string>& deger) : ad_(std::move(ad)) {
    if (const char* eski = ::getenv(ad_.c_str())) eski_ = eski;
    degistir(deger);
  }
  ~OrtamDegiskeni() {
    if (eski_) {
      ::setenv(ad_.c_str(), eski_->c_str(), 1);
    } else {
      ::unsetenv(ad_.c_str());
    }
  }
  OrtamDegiskeni(const OrtamDegiskeni&) = delete;
  OrtamDegiskeni& operator=(const OrtamDegiskeni&) = delete;

  void degistir(const std::optional<std::string>& deger) {
    if (deger) {
      ::setenv(ad_.c_str(), deger->c_str(), 1);
    } else {
      ::unsetenv(ad_.c_str());
    }
  }

 private:
  std::string ad_;
  std::optional<std::string> eski_;
};

}  // namespace velmora::test
