#pragma once
// Starts the sample web application (tools/ornek-sunucu/sunucu.js) in test
// mode on free loopback ports, with a throw-away CA for its HTTPS listener,
// and stops it again. Also hands out a port where nothing listens.
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ortak/gecici_klasor.h"
#include "ortak/geri_dongu.h"
#include "ortak/komut.h"
#include "ortak/tls_ortami.h"

namespace velmora::test {

class OrnekSunucu {
 public:
  // `tls`: also the HTTPS/HTTP2 listener with a fresh test CA. `ek`: more
  // arguments, e.g. {"--port", "N", "--veri", file} for a server that
  // comes back on the same port with the same sessions and orders.
  explicit OrnekSunucu(bool tls = false, std::vector<std::string> ek = {}) {
    const std::string kok = ev_yolu(VELMORA_KAYNAK_KOKU);
    const std::string klasor = ev_yolu(klasor_.yol());
    if (tls && komut_calistir({"bash", kok + "/tools/ornek-sunucu/test-ca.sh", klasor}).kod != 0) {
      throw std::runtime_error("test CA kurulamadı");
    }
    // stdin stays open for as long as this process lives, so the server
    // also ends when a test dies without cleaning up.
    std::vector<std::string> argumanlar = {"node", kok + "/tools/ornek-sunucu/sunucu.js", "--test",
                                           "--ebeveyn-stdin"};
    if (tls) {
      argumanlar.insert(argumanlar.end(), {"--tls-anahtar", klasor + "/sunucu-anahtar.pem",
                                           "--tls-sertifika", klasor + "/sunucu.pem"});
    }
    argumanlar.insert(argumanlar.end(), ek.begin(), ek.end());
    surec_ = std::make_unique<ArkaSurec>(std::move(argumanlar), "hazir");
    std::istringstream cikti(surec_->cikti());
    for (std::string s; std::getline(cikti, s);) {
      if (s.rfind("port=", 0) == 0) port_ = std::stoi(s.substr(5));
      if (s.rfind("tls=", 0) == 0) tls_port_ = std::stoi(s.substr(4));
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
  std::string tls_adres() const {
    return "https://" + tls_makine_adi() + ":" + std::to_string(tls_port_);
  }
  std::string ca_dosyasi() const { return (klasor_.yol() / "ca.pem").string(); }

  void durdur() {
    if (surec_) surec_->durdur();
  }

 private:
  GeciciKlasor klasor_;
  std::unique_ptr<ArkaSurec> surec_;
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
