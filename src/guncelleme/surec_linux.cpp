/*
 * Starts other programs through posix_spawnp without a shell, in two ways that share dogur.
 * ayrik_baslat sets up a process that can outlive this one and keeps no hold on it.
 * calistir_ve_oku ties the program's output to a pipe, reads it under a size and a time limit, and
 * then reaps the process before it judges the result.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "guncelleme/surec.h"
#include "temel/tanitici_linux.h"

extern char** environ;

namespace velmora {
namespace {

// The two guards free the spawn settings on every return path. They are declared only after the
// matching init has succeeded, because destroying an uninitialised object is undefined.
struct NitelikSilici {
  posix_spawnattr_t* a;
  ~NitelikSilici() { posix_spawnattr_destroy(a); }
};
struct EylemSilici {
  posix_spawn_file_actions_t* e;
  ~EylemSilici() { posix_spawn_file_actions_destroy(e); }
};

// The program by name on PATH, with its arguments after it.
Sonuc<pid_t> dogur(const std::string& program, const std::vector<std::string>& argumanlar,
                   const posix_spawn_file_actions_t* eylemler, const posix_spawnattr_t* nitelik) {
  std::vector<std::string> kopya = {program};
  kopya.insert(kopya.end(), argumanlar.begin(), argumanlar.end());
  std::vector<char*> argv;
  // The pointers are taken once kopya is complete; adding to it later could move the strings and
  // leave them dangling.
  for (auto& a : kopya) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (int e = posix_spawnp(&pid, program.c_str(), eylemler, nitelik, argv.data(), environ);
      e != 0) {
    return hata(Hata::Tur::Sistem, "cannot start " + program + ": " + std::strerror(e));
  }
  return pid;
}

}  // namespace

Sonuc<void> ayrik_baslat(const std::string& program, const std::vector<std::string>& argumanlar) {
  posix_spawnattr_t nitelik;
  if (posix_spawnattr_init(&nitelik) != 0) return hata(Hata::Tur::Sistem, "cannot start a process");
  NitelikSilici ns{&nitelik};
  posix_spawn_file_actions_t eylemler;
  if (posix_spawn_file_actions_init(&eylemler) != 0) {
    return hata(Hata::Tur::Sistem, "cannot start a process");
  }
  EylemSilici es{&eylemler};

  // A clean signal state and a session of its own, so that it survives us.
  sigset_t bos, hepsi;
  sigemptyset(&bos);
  sigfillset(&hepsi);
  // Blocked and ignored signals would otherwise be inherited by the new program: the empty mask
  // unblocks them all, and the full set puts them back to their default action.
  posix_spawnattr_setsigmask(&nitelik, &bos);
  posix_spawnattr_setsigdefault(&nitelik, &hepsi);
  posix_spawnattr_setflags(
      &nitelik,
      static_cast<short>(POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  posix_spawn_file_actions_addclosefrom_np(&eylemler, 3);

  auto d = dogur(program, argumanlar, &eylemler, &nitelik);
  if (!d) return d.hata();
  return {};
}

Sonuc<std::string> calistir_ve_oku(const std::string& program,
                                   const std::vector<std::string>& argumanlar, std::size_t azami,
                                   std::chrono::milliseconds sure) {
  int boru[2];
  // Close-on-exec keeps both pipe ends out of the program; the copy that dup2 puts on its standard
  // output does not carry the flag.
  if (::pipe2(boru, O_CLOEXEC) != 0) return hata(Hata::Tur::Sistem, "cannot start " + program);
  Tanitici okuma(boru[0]);
  Tanitici yazma(boru[1]);

  posix_spawn_file_actions_t eylemler;
  if (posix_spawn_file_actions_init(&eylemler) != 0) {
    return hata(Hata::Tur::Sistem, "cannot start " + program);
  }
  EylemSilici es{&eylemler};
  posix_spawn_file_actions_adddup2(&eylemler, yazma.ham(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&eylemler, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&eylemler, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  auto d = dogur(program, argumanlar, &eylemler, nullptr);
  if (!d) return d.hata();
  const pid_t pid = d.deger();
  // Our write end must be closed before reading: while it is open, the pipe never reports its end,
  // and the loop would run until the deadline.
  yazma.kapat();

  const auto son = std::chrono::steady_clock::now() + sure;
  std::string cikti;
  std::string neden;
  char tampon[4096];
  for (;;) {
    // The time left is worked out anew on each turn, so neither interrupted calls nor a slow
    // trickle of output can extend the deadline.
    const auto kalan = std::chrono::duration_cast<std::chrono::milliseconds>(
        son - std::chrono::steady_clock::now());
    if (kalan.count() <= 0) {
      neden = "ran too long";
      break;
    }
    pollfd p{okuma.ham(), POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(kalan.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;  // the deadline is looked at above
    const ssize_t n = ::read(okuma.ham(), tampon, sizeof tampon);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of its output
    // Tested before appending, so cikti never exceeds the limit; output of exactly `azami` bytes
    // is accepted.
    if (cikti.size() + static_cast<std::size_t>(n) > azami) {
      neden = "wrote too much";
      break;
    }
    cikti.append(tampon, static_cast<std::size_t>(n));
  }
  if (!neden.empty()) ::kill(pid, SIGKILL);
  int durum = 0;
  while (::waitpid(pid, &durum, 0) < 0 && errno == EINTR) {
  }
  // Looked at before the exit status, so that the message names the limit and not just the kill
  // that followed from it.
  if (!neden.empty()) return hata(Hata::Tur::Sistem, program + " " + neden);
  if (!WIFEXITED(durum) || WEXITSTATUS(durum) != 0) {
    return hata(Hata::Tur::Sistem, program + " failed");
  }
  return cikti;
}

}  // namespace velmora
