#pragma once
// Starts the sample web application (tools/ornek-sunucu/sunucu.js) in test
// mode on free loopback ports, with a throw-away CA for its HTTPS listener,
// and stops it again. Also hands out a port where nothing listens.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ortak/gecici_klasor.h"

extern char** environ;

#include <gtest/gtest.h>

#include "ortak/geri_dongu.h"

namespace velmora::test {

class OrnekSunucu {
 public:
  // `tls`: also the HTTPS/HTTP2 listener with a fresh test CA; `ek`: more
  // arguments for sunucu.js.
  explicit OrnekSunucu(bool tls = false, const std::vector<std::string>& ek = {}) {
    const std::string kok = VELMORA_KAYNAK_KOKU;
    if (tls) {
      const std::string komut =
          "bash '" + kok + "/tools/ornek-sunucu/test-ca.sh' '" + klasor_.yol().string() + "'";
      if (std::system(komut.c_str()) != 0) throw std::runtime_error("test CA kurulamadı");
    }
    // stdout tells the ports; stdin stays open for as long as this process
    // lives, so the server also ends when a test dies without cleaning up.
    int boru[2], giris[2];
    if (pipe2(boru, O_CLOEXEC) != 0 || pipe2(giris, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    posix_spawn_file_actions_t eylemler;
    posix_spawn_file_actions_init(&eylemler);
    posix_spawn_file_actions_adddup2(&eylemler, boru[1], 1);
    posix_spawn_file_actions_adddup2(&eylemler, giris[0], 0);
    posix_spawn_file_actions_addopen(&eylemler, 2, "/dev/null", O_WRONLY, 0);
    const std::string betik = kok + "/tools/ornek-sunucu/sunucu.js";
    const std::string anahtar = (klasor_.yol() / "sunucu-anahtar.pem").string();
    const std::string sertifika = (klasor_.yol() / "sunucu.pem").string();
    std::vector<std::string> argumanlar = {"node", betik, "--test", "--ebeveyn-stdin"};
    if (tls) {
      argumanlar.insert(argumanlar.end(), {"--tls-anahtar", anahtar, "--tls-sertifika", sertifika});
    }
    argumanlar.insert(argumanlar.end(), ek.begin(), ek.end());
    std::vector<char*> argv;
    for (auto& a : argumanlar) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int hata = posix_spawnp(&pid_, "node", &eylemler, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&eylemler);
    close(boru[1]);
    close(giris[0]);
    stdin_ = giris[1];
    if (hata != 0) {
      close(boru[0]);
      throw std::runtime_error("node başlatılamadı");
    }
    std::unique_ptr<FILE, int (*)(FILE*)> cikti(fdopen(boru[0], "r"), &fclose);
    char satir[256];
    while (std::fgets(satir, sizeof satir, cikti.get())) {
      std::string s(satir);
      if (s.rfind("port=", 0) == 0) port_ = std::stoi(s.substr(5));
      if (s.rfind("tls=", 0) == 0) tls_port_ = std::stoi(s.substr(4));
      if (s.rfind("hazir", 0) == 0) break;
    }
    if (port_ == 0 || (tls && tls_port_ == 0)) {
      durdur();
      throw std::runtime_error("örnek sunucu hazır olmadı");
    }
  }
  ~OrnekSunucu() { durdur(); }
  OrnekSunucu(const OrnekSunucu&) = delete;
  OrnekSunucu& operator=(const OrnekSunucu&) = delete;

  int port() const { return port_; }
  int tls_port() const { return tls_port_; }
  std::string adres() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string tls_adres() const { return "https://127.0.0.1:" + std::to_string(tls_port_); }
  std::string ca_dosyasi() const { return (klasor_.yol() / "ca.pem").string(); }

  void durdur() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int durum = 0;
    waitpid(pid_, &durum, 0);
    pid_ = -1;
  }

 private:
  GeciciKlasor klasor_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
  int tls_port_ = 0;
};

// One sample server shared by a whole test suite: a server per test would
// start a node process (and, with `Tls`, make a CA) every time.
template <class Taban = ::testing::Test, bool Tls = false>
class OrnekSunuculu : public Taban {
 protected:
  static void SetUpTestSuite() { sunucu_ = new OrnekSunucu(Tls); }
  static void TearDownTestSuite() {
    delete sunucu_;
    sunucu_ = nullptr;
  }
  static inline OrnekSunucu* sunucu_ = nullptr;
};

}  // namespace velmora::test
