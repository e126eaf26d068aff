/*
 * Runs host programs in two ways. komut_calistir forks, sends the output to files in a temp folder
 * and polls until the child exits or its time is up; files let the child print a lot without the
 * parent reading along. ArkaSurec spawns a program, reads its output through a pipe up to the
 * ready line, and leaves it running until durdur.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "ortak/gecici_klasor.h"
#include "ortak/komut.h"

extern char** environ;

namespace velmora::test {

KomutSonucu komut_calistir(std::vector<std::string> argv,
                           const std::map<std::string, std::string>& ortam,
                           std::chrono::seconds sure) {
  GeciciKlasor k;
  const auto cikti = k.yol() / "cikti", hata_cikti = k.yol() / "hata";
  std::vector<char*> p;
  // These pointers refer to the strings in argv, which must stay unchanged until the exec.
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
    close_range(3, ~0U, 0);  // the test's sockets are not the child's to hold open
    execvp(p[0], p.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process; 127 is the shell's code for a command not found.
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
  // After a timeout biten is still 0, so kod stays -1; death by a signal fails WIFEXITED with the
  // same result.
  if (biten == pid && WIFEXITED(durum)) r.kod = WEXITSTATUS(durum);
  r.cikti = dosya_oku(cikti);
  r.hata_cikti = dosya_oku(hata_cikti);
  return r;
}

std::string ev_yolu(const std::filesystem::path& p) {
  return p.string();
}

struct ArkaSurec::Ic {
  pid_t pid = -1;
  int stdin_ = -1;  // held open: a program reading it ends with the test process
};

ArkaSurec::ArkaSurec(std::vector<std::string> argv, const std::string& hazir) : ic_(new Ic) {
  int boru[2], giris[2];
  // Close-on-exec covers the original descriptors; the copies dup2 makes at 0 and 1 do not carry
  // the flag and reach the program.
  if (pipe2(boru, O_CLOEXEC) != 0 || pipe2(giris, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  posix_spawn_file_actions_t eylemler;
  posix_spawn_file_actions_init(&eylemler);
  posix_spawn_file_actions_adddup2(&eylemler, boru[1], 1);
  posix_spawn_file_actions_adddup2(&eylemler, giris[0], 0);
  posix_spawn_file_actions_addopen(&eylemler, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&eylemler, 3);
  std::vector<char*> p;
  for (auto& a : argv) p.push_back(a.data());
  p.push_back(nullptr);
  const int hata = posix_spawnp(&ic_->pid, p[0], &eylemler, nullptr, p.data(), environ);
  posix_spawn_file_actions_destroy(&eylemler);
  // With the parent's write end closed, fgets sees end of file if the program exits before its
  // ready line.
  close(boru[1]);
  close(giris[0]);
  ic_->stdin_ = giris[1];
  if (hata != 0) {
    close(boru[0]);
    // A failed spawn leaves pid unspecified; -1 makes durdur close the stdin pipe without
    // signalling anything.
    ic_->pid = -1;
    durdur();
    throw std::runtime_error(argv[0] + " başlatılamadı");
  }
  std::unique_ptr<FILE, int (*)(FILE*)> okuyucu(fdopen(boru[0], "r"), &fclose);
  char satir[512];
  while (std::fgets(satir, sizeof satir, okuyucu.get())) {
    cikti_ += satir;
    if (std::string_view(satir).substr(0, hazir.size()) == hazir) return;
  }
  // The destructor does not run when a constructor throws, so the child is stopped and reaped
  // here.
  durdur();
  throw std::runtime_error(argv[0] + " hazır olmadan çıktı");
}

ArkaSurec::~ArkaSurec() {
  durdur();
}

void ArkaSurec::durdur() {
  // Resetting both fields makes a second call do nothing. The wait has no time limit: it lasts
  // until the program has ended.
  if (ic_->stdin_ >= 0) close(ic_->stdin_);
  ic_->stdin_ = -1;
  if (ic_->pid <= 0) return;
  kill(ic_->pid, SIGTERM);
  int durum = 0;
  waitpid(ic_->pid, &durum, 0);
  ic_->pid = -1;
}

}  // namespace velmora::test
