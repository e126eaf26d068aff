#pragma once
// Two linked pseudo-terminals from socat: what is written to `yazici_ucu`
// arrives at `okuyucu_ucu`, as if a barcode reader were plugged in there.
// The reader opens pseudo-terminals only with VELMORA_SERI_PTY_IZNI=1, so the
// pair sets it for its life; make it before any reader thread starts.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ortak/alt_surec.h"
#include "ortak/ortam_degiskeni.h"

namespace velmora::test {

class SocatCifti {
 public:
  SocatCifti(std::filesystem::path okuyucu_ucu, std::filesystem::path yazici_ucu)
      : okuyucu_(std::move(okuyucu_ucu)), yazici_(std::move(yazici_ucu)) {}
  ~SocatCifti() { durdur(); }
  SocatCifti(const SocatCifti&) = delete;
  SocatCifti& operator=(const SocatCifti&) = delete;

  // Starts socat and opens the writing end; false when the links do not
  // show up within two seconds.
  bool baslat() {
    pid_ = alt_surec_baslat({"socat", "pty,raw,echo=0,link=" + okuyucu_.string(),
                             "pty,raw,echo=0,link=" + yazici_.string()});
    if (pid_ < 0) return false;
    const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!(std::filesystem::exists(okuyucu_) && std::filesystem::exists(yazici_))) {
      if (std::chrono::steady_clock::now() > son) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Kept open: socat ends when the last opener of a side goes away after use.
    yazici_fd_ = open(yazici_.c_str(), O_RDWR | O_NOCTTY);
    if (yazici_fd_ < 0) return false;
    termios t{};
    tcgetattr(yazici_fd_, &t);
    cfmakeraw(&t);
    tcsetattr(yazici_fd_, TCSANOW, &t);
    return true;
  }

  // The other end goes away: the reader's side hangs up and its link vanishes.
  void durdur() {
    if (yazici_fd_ >= 0) close(yazici_fd_);
    yazici_fd_ = -1;
    alt_sureci_bitir(pid_);
  }

  bool yaz(std::string_view veri) {
    return write(yazici_fd_, veri.data(), veri.size()) == static_cast<ssize_t>(veri.size());
  }

  const std::filesystem::path& okuyucu_ucu() const { return okuyucu_; }

 private:
  OrtamDegiskeni pty_izni_{"VELMORA_SERI_PTY_IZNI", "1"};
  std::filesystem::path okuyucu_, yazici_;
  pid_t pid_ = -1;
  int yazici_fd_ = -1;
};

// Polls `kosul` every 5 ms until it holds or `sure` has passed.
template <class F>
bool bekle(F kosul, std::chrono::milliseconds sure) {
  const auto son = std::chrono::steady_clock::now() + sure;
  while (!kosul()) {
    if (std::chrono::steady_clock::now() > son) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace velmora::test
