// The desktop endpoints: which requests reach them, and every answer.
#include "vekil/masaustu.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "depo/ayar.h"
#include "ortak/masaustu_ortami.h"
#include "ortak/ortam_degiskeni.h"
#include "ortak/ozel_cupsd.h"
#include "ortak/pty.h"
#include "ortak/socat_cifti.h"
#include "temel/base64.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

const std::string SERI_400 = R"({"error":"Port ya da hız geçersiz."})";
const std::string FIS_400 = R"({"error":"Yazıcı ya da fiş verisi geçersiz."})";

void json_basliklari(const Yanit& y) {
  EXPECT_EQ(y.basliklar, (std::vector<Baslik>{{"content-type", "application/json"},
                                              {"cache-control", "no-store"}}));
}

// Which endpoint answered, told by the shape of its answer.
std::string kim(const std::optional<Yanit>& y) {
  if (!y) return "yok";
  if (y->govde.empty()) return "sw";
  const auto j = nlohmann::json::parse(y->govde);
  if (j.contains("surum")) return "durum";
  if (j.contains("hizlar")) return "seri";
  if (j.contains("yazicilar")) return "yazicilar";
  if (y->govde == FIS_400) return "yazdir";
  if (y->govde == SERI_400) return "seri-post";
  return "?" + y->govde;
}

TEST(MasaustuEslesme, Tablo) {
  // No printers here: nothing listens where CUPS_SERVER points.
  test::ortam_yaz("CUPS_SERVER", "127.0.0.1:" + std::to_string(test::bos_port()));
  test::MasaustuOrtami o;
  struct Durum {
    std::string yontem, yol, uc;
  };
  const std::vector<Durum> durumlar = {
      {"GET", "/__masaustu/durum", "durum"},
      {"POST", "/__masaustu/durum", "durum"},
      {"GET", "/__masaustu/durum?x=1", "durum"},
      {"GET", "/__masaustu/durumlar", "durum"},
      {"DELETE", "/__masaustu/durum/alt", "durum"},
      {"GET", "/__masaustu/duru", "yok"},
      {"GET", "/__masaustu/Durum", "yok"},
      {"POST", "/__masaustu/yazdir", "yazdir"},
      {"GET", "/__masaustu/yazdir", "yok"},
      {"PUT", "/__masaustu/yazdir", "yok"},
      {"POST", "/__masaustu/yazdir?x=1", "yok"},
      {"POST", "/__masaustu/yazdir/", "yok"},
      {"GET", "/__masaustu/yazicilar", "yazicilar"},
      {"POST", "/__masaustu/yazicilar", "yazicilar"},
      {"GET", "/__masaustu/yazicilar?x=1", "yok"},
      {"GET", "/__masaustu/yazicilar/", "yok"},
      {"GET", "/__masaustu/seri", "seri"},
      {"PUT", "/__masaustu/seri", "seri"},
      {"POST", "/__masaustu/seri", "seri-post"},
      {"GET", "/__masaustu/seri?x=1", "yok"},
      {"POST", "/__masaustu/seri?x=1", "yok"},
      {"GET", "/__masaustu/serial", "yok"},
      {"GET", "/__masaustu/yok", "yok"},
      {"GET", "/__masaustu/", "yok"},
      {"GET", "/sw.js", "sw"},
      {"GET", "/market", "yok"},
  };
  for (const auto& d : durumlar) {
    EXPECT_EQ(kim(o.rota(d.yontem, d.yol)), d.uc) << d.yontem << " " << d.yol;
  }
}

TEST(MasaustuDurum, SurumVeCevrimici) {
  test::MasaustuOrtami o;
  auto y = o.rota("GET", "/__masaustu/durum?x=1");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->durum, 200);
  json_basliklari(*y);
  EXPECT_EQ(y->govde, R"({"cevrimici":true,"surum":"0.5.0"})");
  o.uyg().cevrimici = false;
  EXPECT_EQ(o.rota("POST", "/__masaustu/durum")->govde, R"({"cevrimici":false,"surum":"0.5.0"})");
}

TEST(MasaustuSeri, HicbirSeySaklanmamisken) {
  test::MasaustuOrtami o;
  auto y = o.rota("GET", "/__masaustu/seri");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->durum, 200);
  json_basliklari(*y);
  EXPECT_TRUE(y->govde.starts_with(
      R"({"ayar":{"hiz":9600,"port":""},"durum":{"bagli":false,"hata":null,"son":null,)"
      R"("sonZaman":null},"hizlar":[9600,19200,38400,57600,115200],"portlar":[)"))
      << y->govde;
  const auto j = nlohmann::json::parse(y->govde);
  for (const auto& p : j["portlar"]) {
    EXPECT_TRUE(p["ad"].is_string());
    EXPECT_TRUE(p["tanim"].is_string());
  }
}

TEST(MasaustuSeri, SaklananAyarDogrulanmadanGosterilir) {
  test::MasaustuOrtami o;
  ayar_yaz(*o.uyg().veritabani, "seri", R"({"port":"COM3","hiz":4800})");
  auto j = nlohmann::json::parse(o.rota("GET", "/__masaustu/seri")->govde);
  EXPECT_EQ(j["ayar"], nlohmann::json::parse(R"({"hiz":4800,"port":"COM3"})"));
  ayar_yaz(*o.uyg().veritabani, "seri", "bozuk");
  j = nlohmann::json::parse(o.rota("GET", "/__masaustu/seri")->govde);
  EXPECT_EQ(j["ayar"], nlohmann::json::parse(R"({"hiz":9600,"port":""})"));
}

TEST(MasaustuSeri, GecerliAyarSaklanirVeOkuyucuBaslar) {
  test::MasaustuOrtami o;
  test::SocatCifti cift(o.klasor() / "okuyucu", o.klasor() / "yazici");
  ASSERT_TRUE(cift.baslat());
  const auto aygit = std::filesystem::read_symlink(cift.okuyucu_ucu()).string();

  auto y = o.rota("POST", "/__masaustu/seri", R"({"port":")" + aygit + R"(","hiz":19200})");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->durum, 200);
  json_basliklari(*y);
  EXPECT_EQ(ayar_oku(*o.uyg().veritabani, "seri"), R"({"hiz":19200,"port":")" + aygit + R"("})");
  EXPECT_EQ(nlohmann::json::parse(y->govde)["ayar"],
            (nlohmann::json{{"hiz", 19200}, {"port", aygit}}));
  ASSERT_TRUE(test::bekle(
      [&] {
        return nlohmann::json::parse(o.rota("GET", "/__masaustu/seri")->govde)["durum"]["bagli"] ==
               true;
      },
      2000ms));

  // An empty port is valid: stored, and the reader stops.
  y = o.rota("POST", "/__masaustu/seri", R"({"hiz":9600,"port":""})");
  EXPECT_EQ(y->durum, 200);
  EXPECT_EQ(ayar_oku(*o.uyg().veritabani, "seri"), R"({"hiz":9600,"port":""})");
  const auto j = nlohmann::json::parse(y->govde);
  EXPECT_EQ(j["ayar"], nlohmann::json::parse(R"({"hiz":9600,"port":""})"));
  EXPECT_EQ(j["durum"]["bagli"], false);
  EXPECT_TRUE(j["durum"]["hata"].is_null());
}

TEST(MasaustuSeri, GecersizAyar400HicbirSeyDegismez) {
  test::MasaustuOrtami o;
  test::SocatCifti cift(o.klasor() / "okuyucu", o.klasor() / "yazici");
  ASSERT_TRUE(cift.baslat());
  const auto aygit = std::filesystem::read_symlink(cift.okuyucu_ucu()).string();
  const std::string onceki = R"({"hiz":9600,"port":")" + aygit + R"("})";
  ASSERT_EQ(o.rota("POST", "/__masaustu/seri", onceki)->durum, 200);
  ASSERT_TRUE(test::bekle([&] { return o.uyg().okuyucu->durum().bagli; }, 2000ms));

  const std::vector<std::string> govdeler = {
      R"({"port":"COM3","hiz":4800})",
      R"({"port":"COM3","hiz":9600})",
      R"({"port":"/dev/ttyUSB0","hiz":4800})",
      R"({"port":"/dev/../etc/passwd","hiz":9600})",
      R"({"port":"/tmp/x","hiz":9600})",
      R"({"port":"/dev/null","hiz":9600})",
      R"({"port":"/dev/zero","hiz":9600})",
      R"({"port":"/dev/ttyUSB-velmora-yok","hiz":9600})",
      R"({"port":"","hiz":9600,"port":""})",
      R"({"port":"","hiz":"9600"})",
      R"({"port":"","hiz":9600.5})",
      R"({"port":"","hiz":-9600})",
      R"({"hiz":9600})",
      R"({"port":""})",
      R"({"port":"","hiz":9600} x)",
      R"([])",
      "",
      "bozuk",
  };
  for (const auto& g : govdeler) {
    auto y = o.rota("POST", "/__masaustu/seri", g);
    ASSERT_TRUE(y);
    EXPECT_EQ(y->durum, 400) << g;
    EXPECT_EQ(y->govde, SERI_400) << g;
    json_basliklari(*y);
  }
  EXPECT_EQ(ayar_oku(*o.uyg().veritabani, "seri"), onceki);
  EXPECT_TRUE(o.uyg().okuyucu->durum().bagli);
  EXPECT_FALSE(o.uyg().okuyucu->durum().hata);
}

// A page must not make the reader listen to a terminal: a pty is a port only
// in tests, with VELMORA_SERI_PTY_IZNI=1.
TEST(MasaustuSeri, PtyYalnizIzinleKabulEdilir) {
  test::Pty pty;
  ASSERT_TRUE(pty.hazir());
  test::OrtamDegiskeni izin("VELMORA_SERI_PTY_IZNI", "0");
  test::MasaustuOrtami o;
  const std::string govde = R"({"hiz":9600,"port":")" + pty.yol() + R"("})";
  auto y = o.rota("POST", "/__masaustu/seri", govde);
  ASSERT_TRUE(y);
  EXPECT_EQ(y->durum, 400);
  EXPECT_EQ(y->govde, SERI_400);
  EXPECT_EQ(ayar_oku(*o.uyg().veritabani, "seri"), std::nullopt);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(o.uyg().okuyucu->durum().bagli);
  EXPECT_FALSE(o.uyg().okuyucu->durum().hata);

  izin.degistir("1");
  y = o.rota("POST", "/__masaustu/seri", govde);
  ASSERT_TRUE(y);
  EXPECT_EQ(y->durum, 200);
  EXPECT_EQ(ayar_oku(*o.uyg().veritabani, "seri"), govde);
  EXPECT_TRUE(test::bekle([&] { return o.uyg().okuyucu->durum().bagli; }, 2000ms));
}

TEST(MasaustuYazdir, Gecersiz400) {
  test::ortam_yaz("CUPS_SERVER", "127.0.0.1:" + std::to_string(test::bos_port()));
  test::MasaustuOrtami o;
  const std::string fazla = base64_kodla(std::string(FIS_SINIRI + 1, 'x'));
  const std::vector<std::string> govdeler = {
      "",
      "bozuk",
      "null",
      "[]",
      R"("Kasa")",
      R"({"yazici":"Kasa"})",
      R"({"veri":"AAAA"})",
      R"({"yazici":"Kasa","veri":""})",
      R"({"yazici":"Kasa","veri":null})",
      R"({"yazici":"Kasa","veri":123})",
      R"({"yazici":"Kasa","veri":["AAAA"]})",
      R"({"yazici":"   ","veri":"AAAA"})",
      R"({"yazici":" \t\u00a0\u3000","veri":"AAAA"})",
      R"({"yazici":7,"veri":"AAAA"})",
      R"({"yazici":"Kasa","veri":"-_-_"})",
      R"({"yazici":"Kasa","veri":"AAE"})",
      R"({"yazici":"Kasa","veri":"AA"})",
      R"({"yazici":"Kasa","veri":"AA=="})"
      "x",
      R"({"yazici":"Kasa","veri":"AB=="})",
      R"({"yazici":"Kasa","veri":"AAB="})",
      R"({"yazici":"Kasa","veri":"AA==AA=="})",
      R"({"yazici":"Kasa","veri":"AAAA\nAAAA"})",
      R"({"yazici":"Kasa","veri":" AAAA"})",
      R"({"yazici":"Kasa","veri":"AAAA="})",
      R"({"yazici":"Kasa","veri":"===="})",
      R"({"yazici":"Kasa","veri":"QUJD\u0000"})",
      R"({"yazici":"Kasa","veri":")" + fazla + R"("})",
  };
  for (const auto& g : govdeler) {
    auto y = o.rota("POST", "/__masaustu/yazdir", g);
    ASSERT_TRUE(y);
    EXPECT_EQ(y->durum, 400) << g.substr(0, 80);
    EXPECT_EQ(y->govde, FIS_400) << g.substr(0, 80);
    json_basliklari(*y);
  }
  EXPECT_TRUE(o.gunluk().empty());
}

TEST(MasaustuYazdir, KatiBase64) {
  EXPECT_EQ(base64_coz_kati("QUJD", 10), "ABC");
  EXPECT_EQ(base64_coz_kati("QUI=", 10), "AB");
  EXPECT_EQ(base64_coz_kati("QQ==", 10), "A");
  EXPECT_EQ(base64_coz_kati("", 10), "");
  EXPECT_EQ(base64_coz_kati("QUJD", 2), std::nullopt);
  EXPECT_EQ(base64_coz_kati("QUJDRA==", 4), "ABCD");
  EXPECT_EQ(base64_coz_kati("QUJDRA==", 3), std::nullopt);
  EXPECT_EQ(base64_coz_kati("QR==", 10), std::nullopt);
  EXPECT_EQ(base64_coz_kati("QUJ", 10), std::nullopt);
  EXPECT_EQ(base64_coz_kati("+/+/", 10), "\xFB\xFF\xBF");
  EXPECT_EQ(base64_coz_kati("-_-_", 10), std::nullopt);
}

class MasaustuYaziciTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(cupsd_.baslat()) << cupsd_.hata_gunlugu(); }
  test::OzelCupsd cupsd_;
  test::YaziciDinleyici yazici_;
};

TEST_F(MasaustuYaziciTest, YazicilarListesi) {
  test::MasaustuOrtami o;
  auto y = o.rota("GET", "/__masaustu/yazicilar");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->durum, 200);
  json_basliklari(*y);
  EXPECT_EQ(y->govde, R"({"yazicilar":[]})");

  ASSERT_TRUE(cupsd_.ham_kuyruk("POS80", yazici_.port()));
  ASSERT_EQ(test::calistir({"lpadmin", "-d", "POS80"}), 0);
  y = o.rota("POST", "/__masaustu/yazicilar");
  const auto j = nlohmann::json::parse(y->govde);
  ASSERT_EQ(j["yazicilar"].size(), 1u);
  const std::string surucu = j["yazicilar"][0]["surucu"];
  EXPECT_EQ(y->govde, R"({"yazicilar":[{"ad":"POS80","fisYazicisi":true,"hazir":true,)"
                      R"("port":"socket://127.0.0.1:)" +
                          std::to_string(yazici_.port()) + R"(","surucu":")" + surucu +
                          R"(","varsayilan":true}]})");
}

TEST_F(MasaustuYaziciTest, EnBuyukFisAynenGider) {
  test::MasaustuOrtami o;
  ASSERT_TRUE(cupsd_.ham_kuyruk("Kasa", yazici_.port()));
  std::string veri(FIS_SINIRI, '\0');
  for (std::size_t i = 0; i < veri.size(); ++i) veri[i] = static_cast<char>(i * 7 % 256);
  auto y = o.rota("POST", "/__masaustu/yazdir",
                  R"({"yazici":" Kasa\u00a0","veri":")" + base64_kodla(veri) + R"("})");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->durum, 200) << y->govde;
  EXPECT_EQ(y->govde, R"({"ok":true})");
  json_basliklari(*y);
  const auto gelen = yazici_.isi_bekle(0, 20s);
  ASSERT_TRUE(gelen) << cupsd_.hata_gunlugu();
  EXPECT_EQ(*gelen, veri);
}

TEST_F(MasaustuYaziciTest, BilinmeyenYazici502VeGunluk) {
  test::MasaustuOrtami o;
  ASSERT_TRUE(cupsd_.ham_kuyruk("Kasa", yazici_.port()));
  auto y = o.rota("POST", "/__masaustu/yazdir", R"({"yazici":"Yok","veri":"AAAA"})");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->durum, 502);
  EXPECT_EQ(y->govde, R"({"error":"Yazıcı açılamadı"})");
  json_basliklari(*y);
  EXPECT_EQ(o.gunluk(), std::vector<std::string>{"yazdırılamadı: Yazıcı açılamadı"});
}

}  // namespace
}  // namespace velmora
