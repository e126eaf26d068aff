#pragma once
// Starts a helper program (socat, cupsd) that dies with the test: a test
// that crashes leaves no daemon behind, and none holds the test's output.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace velmora::test {

// The child's pid, or -1. Call it from a thread that lives as long as the
// child should (the death signal follows the forking thread).
inline pid_t alt_surec_baslat(std::vector<std::string> argv) {
  std::vector<char*> p;
  for (auto& a : argv) p.push_back(a.data());
  p.push_back(nullptr);
  const pid_t ebeveyn = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != ebeveyn) _exit(127);
  const int bos = open("/dev/null", O_RDWR);
  if (bos >= 0) {
    dup2(bos, 0);
    dup2(bos, 1);
    dup2(bos, 2);
  }
  execvp(p[0], p.data());
  _exit(127);
}

inline void alt_sureci_bitir(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int st;
  waitpid(pid, &st, 0);
  pid = -1;
}

}  // namespace velmora::test
