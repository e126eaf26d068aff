/*
 * Runs an Xvfb child process for the life of one object. baslat forks, the child execs the server
 * with the write end of a pipe, and the parent reads the display number from the other end up to a
 * newline. The destructor terminates and reaps the child, also when baslat gave up after the fork.
 */
#pragma once
// A private X server for tests that open windows. Xvfb chooses a free display
// itself (-displayfd), so parallel tests never collide.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace velmora::test {

class Xvfb {
 public:
  // The display (":N"), or nothing with the reason in `neden`.
  std::optional<std::string> baslat(std::string& neden) {
    const std::string yol = bul();
    if (yol.empty()) {
      neden = "Xvfb bulunamadı";
      return std::nullopt;
    }
    int boru[2];
    if (pipe(boru) != 0) {
      neden = "pipe başarısız";
      return std::nullopt;
    }
    // Only the read end closes on exec; Xvfb must inherit the write end.
    fcntl(boru[0], F_SETFD, FD_CLOEXEC);
    pid_ = fork();
    if (pid_ == 0) {
      close(boru[0]);
      const std::string fd = std::to_string(boru[1]);
      const int bos = open("/dev/null", O_RDWR);
      if (bos >= 0) {
        dup2(bos, 1);
        dup2(bos, 2);
      }
      execl(yol.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24",
            "-nolisten", "tcp", "-nolisten", "unix-abstract", static_cast<char*>(nullptr));
      _exit(127);
    }
    // With the parent's copy gone, a child that exits early gives end of file at once, not a 15 s
    // wait.
    close(boru[1]);
    if (pid_ < 0) {
      close(boru[0]);
      neden = "fork başarısız";
      return std::nullopt;
    }
    std::string okunan;
    pollfd p{boru[0], POLLIN, 0};
    // The number may arrive in pieces; the 15 s limit holds for each wait, not the total.
    while (okunan.find('\n') == std::string::npos && poll(&p, 1, 15000) > 0) {
      char c[32];
      const ssize_t n = read(boru[0], c, sizeof c);
      if (n <= 0) break;
      okunan.append(c, static_cast<std::size_t>(n));
    }
    close(boru[0]);
    if (okunan.find('\n') == std::string::npos) {
      neden = "Xvfb ekran numarası vermedi";
      return std::nullopt;
    }
    ekran_ = ":" + okunan.substr(0, okunan.find('\n'));
    return ekran_;
  }

  ~Xvfb() {
    // The check also keeps kill from getting -1, which would signal every process it may.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  const std::string& ekran() const { return ekran_; }

  static std::string bul() {
    for (const char* y : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"}) {
      if (access(y, X_OK) == 0) return y;
    }
    return {};
  }

 private:
  pid_t pid_ = -1;
  std::string ekran_;
};

}  // namespace velmora::test
