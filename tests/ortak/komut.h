#pragma once
// Runs a program without a shell and keeps what it printed and its exit
// code, for tests of the command line and of the scripts.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "ortak/gecici_klasor.h"

namespace velmora::test {

struct KomutSonucu {
  int kod = -1;  // exit code; -1 when it did not exit normally
  std::string cikti, hata_cikti;
};

// `ortam`: variables set for the child only; stdin is /dev/null. A child
// still running after `sure` is killed (kod -1).
inline KomutSonucu komut_calistir(std::vector<std::string> argv,
                                  const std::map<std::string, std::string>& ortam = {},
                                  std::chrono::seconds sure = std::chrono::seconds(600)) {
  GeciciKlasor k;
  const auto cikti = k.yol() / "cikti", hata_cikti = k.yol() / "hata";
  std::vector<char*> p;
  for (auto& a : argv) p.push_back(a.data());
  p.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [ad, deger] : ortam) setenv(ad.c_str(), deger.c_str(), 1);
    const int giris = open("/dev/null", O_RDONLY);
    const int c = open(cikti.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int h = open(hata_cikti.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(giris, 0);
    dup2(c, 1);
    dup2(h, 2);
    execvp(p[0], p.data());
    _exit(127);
  }
  KomutSonucu r;
  int durum = 0;
  const auto son = std::chrono::steady_clock::now() + sure;
  pid_t biten = 0;
  while (pid > 0 && (biten = waitpid(pid, &durum, WNOHANG)) == 0) {
    if (std::chrono::steady_clock::now() > son) {
      kill(pid, SIGKILL);
      waitpid(pid, &durum, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (biten == pid && WIFEXITED(durum)) r.kod = WEXITSTATUS(durum);
  r.cikti = dosya_oku(cikti);
  r.hata_cikti = dosya_oku(hata_cikti);
  return r;
}

}  // namespace velmora::test
