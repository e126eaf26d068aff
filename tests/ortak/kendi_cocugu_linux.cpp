/*
 * Starts the running executable again with its standard output on a pipe, which satir() reads
 * until end of file. oldur() kills and reaps the child. The destructor does the same for a child
 * not yet reaped, then closes the pipe.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "ortak/kendi_cocugu.h"

extern char** environ;

namespace velmora::test {

struct KendiCocugu::Ic {
  pid_t pid = -1;
  FILE* cikti = nullptr;
};

KendiCocugu::KendiCocugu(std::unique_ptr<Ic> ic) : ic_(std::move(ic)) {}

KendiCocugu::~KendiCocugu() {
  if (ic_->pid > 0) oldur();
  if (ic_->cikti) std::fclose(ic_->cikti);
}

std::unique_ptr<KendiCocugu> KendiCocugu::baslat(const std::string& filtre) {
  int boru[2];
  if (pipe2(boru, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t eylemler;
  posix_spawn_file_actions_init(&eylemler);
  // Both pipe ends are close-on-exec, but the copy on descriptor 1 is not, so it alone survives
  // the exec.
  posix_spawn_file_actions_adddup2(&eylemler, boru[1], 1);
  posix_spawn_file_actions_addopen(&eylemler, 2, "/dev/null", O_WRONLY, 0);
  std::string program = "/proc/self/exe";
  std::string suzgec = "--gtest_filter=" + filtre;
  std::string devre_disi = "--gtest_also_run_disabled_tests";
  char* argv[] = {program.data(), suzgec.data(), devre_disi.data(), nullptr};
  auto ic = std::make_unique<Ic>();
  const int h = posix_spawn(&ic->pid, program.c_str(), &eylemler, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&eylemler);
  // If this process kept its write end, satir() would block forever once the child is gone.
  close(boru[1]);
  if (h != 0) {
    close(boru[0]);
    return nullptr;
  }
  ic->cikti = fdopen(boru[0], "r");
  return std::unique_ptr<KendiCocugu>(new KendiCocugu(std::move(ic)));
}

std::optional<std::string> KendiCocugu::satir() {
  char tampon[512];
  // A line longer than 511 bytes comes back in pieces over several calls.
  if (!ic_->cikti || !std::fgets(tampon, sizeof tampon, ic_->cikti)) return std::nullopt;
  std::string s(tampon);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

bool KendiCocugu::oldur() {
  if (ic_->pid <= 0) return false;
  kill(ic_->pid, SIGKILL);
  int st = 0;
  waitpid(ic_->pid, &st, 0);
  // Keeps a later call or the destructor from signalling a reused pid.
  ic_->pid = -1;
  // False when the child had already ended by itself.
  return WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL;
}

}  // namespace velmora::test
