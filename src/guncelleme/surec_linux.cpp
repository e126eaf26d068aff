#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "guncelleme/surec.h"

extern char** environ;

namespace velmora {
namespace {

struct NitelikSilici {
  posix_spawnattr_t* a;
  ~NitelikSilici() { posix_spawnattr_destroy(a); }
};
struct EylemSilici {
  posix_spawn_file_actions_t* e;
  ~EylemSilici() { posix_spawn_file_actions_destroy(e); }
};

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
  posix_spawnattr_setsigmask(&nitelik, &bos);
  posix_spawnattr_setsigdefault(&nitelik, &hepsi);
  posix_spawnattr_setflags(
      &nitelik,
      static_cast<short>(POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  posix_spawn_file_actions_addclosefrom_np(&eylemler, 3);

  std::vector<std::string> kopya = {program};
  kopya.insert(kopya.end(), argumanlar.begin(), argumanlar.end());
  std::vector<char*> argv;
  for (auto& a : kopya) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (int e = posix_spawnp(&pid, program.c_str(), &eylemler, &nitelik, argv.data(), environ);
      e != 0) {
    return hata(Hata::Tur::Sistem, "cannot start " + program + ": " + std::strerror(e));
  }
  return {};
}

}  // namespace velmora
