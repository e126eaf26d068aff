/*
 * Pins what the proxy changes while it forwards a page's request and brings the answer back. One
 * plain test covers headers refused before anything is sent. The IletTest cases run twice, over
 * plain HTTP and over TLS, chosen by the bool parameter. They use the sample server's test paths:
 * /test/yanki echoes the request as JSON, and /test/yanit builds its answer from the query. Each
 * test can thus compare what the page sent with what the server saw, or the other way round.
 */
#include "vekil/ilet.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ortak/ornek_sunucu.h"
#include "ortak/tls_ortami.h"
#include "ortak/vekil_ortami.h"
#include "ortak/yerel_http.h"
#include "vekil/cevrimdisi.h"

namespace velmora {
namespace {

using test::baslik_degeri;
using test::baslik_degerleri;

// A header the client refuses to send is the page's fault: 400, and the
// online flag stays as it was.
TEST(IletReddi, GecersizBaslik400AlirCevrimiciyeDokunmaz) {
  test::YerelHttp sunucu(
      [](const test::GelenIstek&) { return test::GidenCevap{200, "sunucu", {}}; });
  test::VekilOrtami o(sunucu.adres());
  // Names with a space or brackets, and values with line breaks, NUL or DEL. If the "\r\n" got
  // through, "x-b: iki" would reach the server as a header of its own. The NUL value needs its
  // explicit length of 3, because a bare literal would end at the NUL.
  const std::vector<Baslik> basliklar = {
      {"x-a b", "1"},
      {"x-(a)", "1"},
      {"x-a", "bir\r\nx-b: iki"},
      {"x-a", std::string("a\0b", 3)},
      {"x-a", "\x7f"},
      {"accept", "text/html\n"},
  };
  for (const auto& b : basliklar) {
    // Both starting values are tried, because with only one of them a stray store of that same
    // value would go unnoticed.
    for (const bool cevrimici : {true, false}) {
      o.uyg().cevrimici.store(cevrimici);
      const Yanit y = o.iste(Istek{"GET", "velmora://localhost/x", {b}, {}});
      EXPECT_EQ(y.durum, 400) << b.first;
      EXPECT_EQ(y.govde, "geçersiz istek başlığı") << b.first;
      EXPECT_EQ(baslik_degeri(y, "content-type"), "text/plain; charset=utf-8") << b.first;
      EXPECT_EQ(o.uyg().cevrimici.load(), cevrimici) << b.first;
    }
  }
  // Not one of the refused requests reached the server, so the 400 comes from the proxy itself.
  EXPECT_TRUE(sunucu.istekler().empty());
  // A well-formed request still goes out.
  EXPECT_EQ(o.get("/x", {{"x-a", "1"}}).govde, "sunucu");
}

// Reads the echo answer. A body that is not JSON throws and fails the test.
nlohmann::json yanki(const Yanit& y) {
  return nlohmann::json::parse(y.govde);
}

// The values the server saw for one header, in the order they arrived, so repeated headers stay
// visible. An empty result means that the header did not arrive. The name is compared exactly,
// hence the lower-case names in the tests.
std::vector<std::string> gorulen(const nlohmann::json& j, const std::string& ad) {
  std::vector<std::string> v;
  for (const auto& b : j["basliklar"]) {
    if (b[0] == ad) v.push_back(b[1].get<std::string>());
  }
  return v;
}

class IletTest : public test::OrnekSunuculu<::testing::TestWithParam<bool>, true> {
 protected:
  // Plain HTTP/1.1, or HTTPS with HTTP/2 through the test CA.
  static std::string taban() { return GetParam() ? sunucu_->tls_adres() : sunucu_->adres(); }
  // Only the TLS run passes a CA file; without the test CA the client would have no ground to
  // accept the server's certificate.
  test::VekilOrtami ortam_{taban(),
                           GetParam() ? std::optional(sunucu_->ca_dosyasi()) : std::nullopt};
};

// Three groups: headers that pass unchanged, headers the proxy replaces with its own (user-agent,
// accept-encoding), and headers that must not reach the server at all.
TEST_P(IletTest, IstekBasliklariSuzulur) {
  auto y = ortam_.get("/test/yanki?a=1", {{"accept", "application/json"},
                                          {"accept-language", "tr-TR"},
                                          {"content-type", "text/plain"},
                                          {"range", "bytes=0-"},
                                          {"rsc", "1"},
                                          {"next-router-state-tree", "%5B%5D"},
                                          {"x-requested-with", "fetch"},
                                          {"x-tekrar", "1"},
                                          {"x-tekrar", "2"},
                                          {"cookie", "tema=koyu"},
                                          {"origin", "velmora://localhost"},
                                          {"referer", "velmora://localhost/market"},
                                          {"user-agent", "WebKit"},
                                          {"accept-encoding", "identity"},
                                          {"sec-fetch-dest", "empty"},
                                          {"sec-fetch-mode", "cors"},
                                          {"authorization", "Bearer x"}});
  ASSERT_EQ(y.durum, 200);
  const auto j = yanki(y);
  EXPECT_EQ(j["yol"], "/test/yanki?a=1");
  EXPECT_EQ(gorulen(j, "accept"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(gorulen(j, "accept-language"), std::vector<std::string>{"tr-TR"});
  EXPECT_EQ(gorulen(j, "content-type"), std::vector<std::string>{"text/plain"});
  EXPECT_EQ(gorulen(j, "range"), std::vector<std::string>{"bytes=0-"});
  EXPECT_EQ(gorulen(j, "rsc"), std::vector<std::string>{"1"});
  EXPECT_EQ(gorulen(j, "next-router-state-tree"), std::vector<std::string>{"%5B%5D"});
  EXPECT_EQ(gorulen(j, "x-requested-with"), std::vector<std::string>{"fetch"});
  // A repeated header stays two headers in the same order; it is neither merged nor cut to one.
  EXPECT_EQ(gorulen(j, "x-tekrar"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(gorulen(j, "cookie"),
            std::vector<std::string>{"tema=koyu"});  // rebuilt, see oturum tests
  EXPECT_EQ(gorulen(j, "user-agent"), std::vector<std::string>{"VelmoraMasaustu/0.5.0"});
  // The page asked for identity. The client's own list goes out instead, because it is the client
  // that has to unpack the answer.
  EXPECT_EQ(gorulen(j, "accept-encoding"), std::vector<std::string>{test::accept_encoding()});
  for (const char* ad :
       {"origin", "referer", "sec-fetch-dest", "sec-fetch-mode", "authorization"}) {
    EXPECT_TRUE(gorulen(j, ad).empty()) << ad;
  }
}

TEST_P(IletTest, YazmalardaOriginSunucudur) {
  struct Durum {
    const char* yontem;
    bool origin;
  };
  for (const auto& d : std::vector<Durum>{{"GET", false},
                                          {"HEAD", false},
                                          {"POST", true},
                                          {"PUT", true},
                                          {"DELETE", true},
                                          {"PATCH", true}}) {
    auto y = ortam_.iste(Istek{d.yontem, "velmora://localhost/test/yanki", {}, "govde"});
    ASSERT_EQ(y.durum, 200) << d.yontem;
    EXPECT_EQ(baslik_degeri(y, "x-yanki-origin"), d.origin ? taban() : "-") << d.yontem;
    if (std::string(d.yontem) != "HEAD" && std::string(d.yontem) != "GET") {
      EXPECT_EQ(yanki(y)["govde"], "govde") << d.yontem;
      EXPECT_EQ(yanki(y)["yontem"], d.yontem);
    }
  }
}

// The server sends a=1 before x-bir and b=2 between the x- headers, yet both cookies must come
// last and in their own order.
TEST_P(IletTest, YanitBasliklariSuzulurCerezlerSondaGelir) {
  auto y = ortam_.get(
      "/test/yanit?durum=201&tur=text/plain&govde=merhaba"
      "&h=set-cookie:a=1;%20Domain=x.test;%20Secure;%20Path=/&h=x-bir:1"
      "&h=strict-transport-security:max-age=1&h=connection:keep-alive&h=keep-alive:timeout=5"
      "&h=set-cookie:b=2&h=x-iki:2&h=x-bir:3");
  EXPECT_EQ(y.durum, 201);
  EXPECT_EQ(y.govde, "merhaba");
  std::vector<std::string> adlar;
  for (const auto& [a, d] : y.basliklar) adlar.push_back(a);
  for (const char* yasak : {"content-length", "transfer-encoding", "connection", "keep-alive",
                            "strict-transport-security", "content-encoding"}) {
    EXPECT_TRUE(baslik_degerleri(y, yasak).empty()) << yasak;
  }
  EXPECT_EQ(baslik_degerleri(y, "x-bir"), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(baslik_degeri(y, "content-type"), "text/plain");
  // Guards the index below, which would wrap around with fewer than two headers.
  ASSERT_GE(y.basliklar.size(), 2u);
  // Domain and Secure are taken out of the cookie, and Path stays.
  EXPECT_EQ(y.basliklar[y.basliklar.size() - 2], (Baslik{"set-cookie", "a=1; Path=/"}));
  EXPECT_EQ(y.basliklar.back(), (Baslik{"set-cookie", "b=2"}));
}

TEST_P(IletTest, SikistirilmisGovdeAcilmisUlasir) {
  std::string beklenen;
  for (int i = 0; i < 50; ++i) beklenen += "sıkıştırılmış gövde ";
  // Runs through the codings the test helper lists for the client, so the list of cases follows
  // the client.
  for (const auto& kod : test::istemci_kodlamalari()) {
    auto y = ortam_.get("/test/sikistir?kod=" + kod);
    EXPECT_EQ(y.durum, 200);
    EXPECT_EQ(y.govde, beklenen) << kod;
    // The body is already unpacked. With content-encoding left in place the page would try to
    // unpack it again, and content-length would give the packed size.
    EXPECT_FALSE(baslik_degeri(y, "content-encoding")) << kod;
    EXPECT_FALSE(baslik_degeri(y, "content-length")) << kod;
  }
}

TEST_P(IletTest, IcYonlendirmelerYerelKalir) {
  struct Durum {
    std::string konum;
    std::string beklenen;
  };
  // {taban} stands for the server's own address. A bare address or a bare query gains the missing
  // "/". The path //baska.test/x is given with the full local address, because a location starting
  // with "//" would be read as another host.
  for (const auto& d : std::vector<Durum>{{"{taban}/kasa", "/kasa"},
                                          {"{taban}?x=1", "/?x=1"},
                                          {"{taban}", "/"},
                                          {"{taban}//baska.test/x",
                                           "velmora://localhost//baska.test/x"},
                                          {"/panel?a=1", "/panel?a=1"}}) {
    auto y = ortam_.get("/test/yanit?durum=302&h=location:" + d.konum);
    EXPECT_EQ(y.durum, 302) << d.konum;
    EXPECT_EQ(baslik_degerleri(y, "location"), std::vector<std::string>{d.beklenen}) << d.konum;
  }
  // Redirects that stay inside leave no line in the log.
  EXPECT_TRUE(ortam_.gunluk().empty());
}

TEST_P(IletTest, DisYonlendirmeBilgiSayfasiVeTekGunlukSatiri) {
  // Begins with the server's full address but names another host, so a comparison by prefix alone
  // would take it for an internal one.
  const std::string disari = taban() + ".evil/x";
  auto y = ortam_.get("/test/yanit?durum=301&h=x-bir:1&govde=gizli&h=location:" + disari);
  const Yanit beklenen =
      bilgi_sayfasi("Dış bağlantı", "Bu bağlantı uygulamanın dışına çıkıyor ve açılmadı.", "");
  EXPECT_EQ(y.durum, 503);
  // Status, headers and body all come from the information page. Neither the 301 nor x-bir nor the
  // body "gizli" gets through.
  EXPECT_EQ(y.basliklar, beklenen.basliklar);
  EXPECT_EQ(y.govde, beklenen.govde);
  EXPECT_EQ(ortam_.gunluk(), std::vector<std::string>{"dış yönlendirme engellendi: " + disari});

  // A relative location without a leading slash, such as "giris", is refused as well.
  for (const char* konum : {"giris", "//baska.test/", "https://baska.test/"}) {
    auto z = ortam_.get(std::string("/test/yanit?durum=302&h=location:") + konum);
    EXPECT_EQ(z.durum, 503) << konum;
  }
  // One line for the first redirect and one for each of these three.
  EXPECT_EQ(ortam_.gunluk().size(), 4u);
}

TEST_P(IletTest, SunucuHatasiOlduguGibiGecerVeCevrimiciKalir) {
  // Starts as offline, so the true at the end shows that an answer with status 500 also counts as
  // having reached the server.
  ortam_.uyg().cevrimici.store(false);
  auto y = ortam_.get("/test/yanit?durum=500&tur=text/plain&govde=sunucu%20hatas%C4%B1");
  EXPECT_EQ(y.durum, 500);
  EXPECT_EQ(y.govde, "sunucu hatası");
  EXPECT_TRUE(ortam_.uyg().cevrimici.load());
}

// The status and headers have arrived before the body breaks off, so they are passed on. The part
// of the body that did arrive is dropped, and the failure does not turn the online flag off.
TEST_P(IletTest, GovdeOkunamazsaDurumVeBasliklarBosGovdeyleGelir) {
  auto y = ortam_.sayfa("/test/kes?boy=100000");
  EXPECT_EQ(y.durum, 200);
  EXPECT_EQ(baslik_degeri(y, "content-type"), "text/html; charset=utf-8");
  EXPECT_TRUE(y.govde.empty());
  EXPECT_TRUE(ortam_.uyg().cevrimici.load());
}

// Runs each IletTest case with false and true; the name ends in Duz or Tls, so a failure shows
// which connection it came from.
INSTANTIATE_TEST_SUITE_P(DuzVeTls, IletTest, ::testing::Bool(),
                         [](const auto& bilgi) { return bilgi.param ? "Tls" : "Duz"; });

}  // namespace
}  // namespace velmora
