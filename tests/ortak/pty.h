#pragma once
// A pseudo-terminal without a helper process: the master stays open for the
// life of the object, so /dev/pts/N exists as long as it does.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace velmora::test {

class Pty {
 public:
  Pty() {
    ana_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ana_ >= 0 && grantpt(ana_) == 0 && unlockpt(ana_) == 0) {
      if (const char* ad = ptsname(ana_)) yol_ = ad;
    }
  }
  ~Pty() {
    if (ana_ >= 0) close(ana_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool hazir() const { return !yol_.empty(); }
  // "/dev/pts/N".
  const std::string& yol() const { return yol_; }

 private:
  int ana_ = -1;
  std::string yol_;
};

}  // namespace velmora::test
