#pragma once
// Owns one file descriptor and closes it.
#include <unistd.h>

namespace velmora {

class Tanitici {
 public:
  Tanitici() = default;
  explicit Tanitici(int fd) : fd_(fd) {}
  ~Tanitici() {
    if (fd_ >= 0) ::close(fd_);
  }
  Tanitici(Tanitici&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Tanitici& operator=(Tanitici&& o) noexcept {
    if (this != &o) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  Tanitici(const Tanitici&) = delete;
  Tanitici& operator=(const Tanitici&) = delete;

  int ham() const { return fd_; }
  bool gecerli() const { return fd_ >= 0; }
  // Hands the descriptor over (to a FILE, say); it is no longer closed here.
  int birak() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports close's own failure (which can carry a late write error).
  bool kapat() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace velmora
