// The HTTP client under wine (Schannel for TLS) against the sample
// application, which tests/ev/ornek_sunucu.sh runs on the host around this
// program; its ports and CA are in the fixtures' folder. Two things of the
// Linux suite are left out here because wine cannot do them: HTTP/2 (wine's
// Schannel offers HTTP/1.1 only) and a certificate checked against an IP
// address (wine matches names only), so TLS goes to "localhost".
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ortak/gecici_klasor.h"
#include "temel/calisma.h"
#include "vekil/istemci.h"

namespace velmora {
namespace {

const std::string EV = VELMORA_EV_DURUMU;

int port(const std::string& ad) {
  std::istringstream satirlar(test::dosya_oku(EV + "/ornek_sunucu.txt"));
  for (std::string s; std::getline(satirlar, s);) {
    if (s.rfind(ad + "=", 0) == 0) return std::stoi(s.substr(ad.size() + 1));
  }
  ADD_FAILURE() << ad << " yok";
  return 0;
}

// The loop the clients run on; it outlives every client of the tests.
Calisma& calisma() {
  static const std::shared_ptr<Calisma> c = Calisma::olustur(2, 1);
  return *c;
}

std::shared_ptr<HttpIstemci> istemci(std::string sunucu, HttpAyarlari a = {}) {
  a.sunucu = std::move(sunucu);
  a.kullanici_ajani = "VelmoraMasaustu/0.5.0";
  auto s = HttpIstemci::olustur(calisma().baglam(), std::move(a));
  EXPECT_TRUE(s) << s.hata().mesaj;
  return s.deger();
}

HttpSonucu al(HttpIstemci& ist, HttpIstegi istek) {
  std::promise<HttpSonucu> soz;
  auto gelecek = soz.get_future();
  ist.baslat(std::move(istek), [&soz](HttpSonucu s) { soz.set_value(std::move(s)); });
  return gelecek.get();
}

std::optional<std::string> gorulen(const HttpYaniti& y, const std::string& ad) {
  const auto j = nlohmann::json::parse(y.govde);
  for (const auto& b : j["basliklar"]) {
    if (b[0] == ad) return b[1].get<std::string>();
  }
  return std::nullopt;
}

TEST(IstemciWindows, DuzVeTls) {
  HttpAyarlari tls;
  tls.ca_dosyasi = EV + "/ca.pem";
  const std::pair<std::string, HttpAyarlari> sunucular[] = {
      {"http://127.0.0.1:" + std::to_string(port("port")), {}},
      {"https://localhost:" + std::to_string(port("tls")), tls},
  };
  std::string sikistirilmis;
  for (int i = 0; i < 50; ++i) sikistirilmis += "sıkıştırılmış gövde ";

  for (const auto& [adres, ayar] : sunucular) {
    SCOPED_TRACE(adres);
    auto ist = istemci(adres, ayar);

    auto s = al(*ist, {"GET", "/test/yanki?a=1", {{"x-a", "1"}}, {}});
    ASSERT_TRUE(s) << s.hata().mesaj;
    EXPECT_EQ(s.deger().durum, 200);
    EXPECT_EQ(gorulen(s.deger(), "user-agent"), "VelmoraMasaustu/0.5.0");
    // No brotli in the Windows libcurl: only what it can decode is asked for.
    EXPECT_EQ(gorulen(s.deger(), "accept-encoding"), "gzip,deflate");
    EXPECT_EQ(gorulen(s.deger(), "x-a"), "1");

    auto p = al(*ist, {"POST", "/test/yanki", {{"content-type", "application/json"}}, "{\"a\":1}"});
    ASSERT_TRUE(p) << p.hata().mesaj;
    const auto j = nlohmann::json::parse(p.deger().govde);
    EXPECT_EQ(j["yontem"], "POST");
    EXPECT_EQ(j["govde"], "{\"a\":1}");

    for (const char* kod : {"gzip", "deflate"}) {
      auto z = al(*ist, {"GET", std::string("/test/sikistir?kod=") + kod, {}, {}});
      ASSERT_TRUE(z) << kod;
      EXPECT_EQ(z.deger().govde, sikistirilmis) << kod;
    }

    auto kes = al(*ist, {"GET", "/test/kes?boy=100000", {}, {}});
    ASSERT_TRUE(kes);
    EXPECT_TRUE(kes.deger().govde_eksik);
  }
}

TEST(IstemciWindows, TanimadigiSertifikaVeKapaliPortYanitsizdir) {
  // Without the test CA the server's certificate is not trusted.
  auto s = al(*istemci("https://localhost:" + std::to_string(port("tls"))),
              {"GET", "/test/yanki", {}, {}});
  ASSERT_FALSE(s);
  EXPECT_EQ(s.hata().tur, Hata::Tur::Ag);

  auto k = al(*istemci("http://127.0.0.1:9"), {"GET", "/", {}, {}});
  ASSERT_FALSE(k);
  EXPECT_EQ(k.hata().tur, Hata::Tur::Ag);
}

}  // namespace
}  // namespace velmora
