// The desktop endpoints against Linux devices: the serial reader on a
// socat pty pair, and a private CUPS scheduler with a raw queue.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "depo/ayar.h"
#include "ortak/bekle.h"
#include "ortak/masaustu_ortami.h"
#include "ortak/ortam_degiskeni.h"
#include "ortak/ozel_cupsd.h"
#include "ortak/pty.h"
#include "ortak/socat_cifti.h"
#include "temel/base64.h"
#include "vekil/masaustu.h"
#include "vekil/masaustu_testi.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::json_basliklari;
using test::SERI_400;

TEST(MasaustuSeri, GecerliAyarSaklanirVeOkuyucuBaslar) {
  test::MasaustuOrtami o;
  test::SocatCifti cift(o.klasor() / "okuyucu", o.klasor() / "yazici");
  ASSERT_TRUE(cift.baslat());
  // The link lies in the test's folder, while a port has to be a device path under /dev (the next
  // test refuses /tmp/x), so the link's target is used.
  const auto aygit = std::filesystem::read_symlink(cift.okuyucu_ucu()).string();

  auto y = o.rota("POST", "/__masaustu/seri", R"({"port":")" + aygit + R"(","hiz":19200})");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->durum, 200);
  json_basliklari(*y);
  // The setting is stored in a form of its own, with sorted keys, not as the text that was sent.
  EXPECT_EQ(ayar_oku(*o.uyg().veritabani, "seri"), R"({"hiz":19200,"port":")" + aygit + R"("})");
  EXPECT_EQ(nlohmann::json::parse(y->govde)["ayar"],
            (nlohmann::json{{"hiz", 19200}, {"port", aygit}}));
  // The reader opens the device after the request has been answered, so the state is polled for up
  // to two seconds.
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
  // Stopping because the port is empty is not an error.
  EXPECT_TRUE(j["durum"]["hata"].is_null());
}

TEST(MasaustuSeri, GecersizAyar400HicbirSeyDegismez) {
  test::MasaustuOrtami o;
  test::SocatCifti cift(o.klasor() / "okuyucu", o.klasor() / "yazici");
  ASSERT_TRUE(cift.baslat());
  const auto aygit = std::filesystem::read_symlink(cift.okuyucu_ucu()).string();
  // Written with sorted keys, as the program stores it, so that it can be compared with the stored
  // text at the end.
  const std::string onceki = R"({"hiz":9600,"port":")" + aygit + R"("})";
  ASSERT_EQ(o.rota("POST", "/__masaustu/seri", onceki)->durum, 200);
  ASSERT_TRUE(test::bekle([&] { return o.uyg().okuyucu->durum().bagli; }, 2000ms));

  // Wrong speeds, names that are no serial port here, wrong types, missing keys, trailing text and
  // bodies that are no object. A repeated key is refused even though both values are the same.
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
  // The reader still runs on the earlier port: a refused setting neither stops it nor leaves an
  // error.
  EXPECT_TRUE(o.uyg().okuyucu->durum().bagli);
  EXPECT_FALSE(o.uyg().okuyucu->durum().hata);
}

// A page must not make the reader listen to a terminal: a pty is a port only
// in tests, with VELMORA_SERI_PTY_IZNI=1.
TEST(MasaustuSeri, PtyYalnizIzinleKabulEdilir) {
  test::Pty pty;
  ASSERT_TRUE(pty.hazir());
  // Set before the environment is built. The change to "1" below takes effect in that same
  // environment, so the permission is not fixed at its start.
  test::OrtamDegiskeni izin("VELMORA_SERI_PTY_IZNI", "0");
  test::MasaustuOrtami o;
  const std::string govde = R"({"hiz":9600,"port":")" + pty.yol() + R"("})";
  auto y = o.rota("POST", "/__masaustu/seri", govde);
  ASSERT_TRUE(y);
  EXPECT_EQ(y->durum, 400);
  EXPECT_EQ(y->govde, SERI_400);
  EXPECT_EQ(ayar_oku(*o.uyg().veritabani, "seri"), std::nullopt);
  // Gives a reader that was wrongly started time to connect or to report an error.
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

// Each test gets its own scheduler and a listener that plays the printer. If the scheduler does
// not start, the failed assertion in SetUp keeps the test body from running.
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
  // Without queues the answer is an empty list, not an error.
  EXPECT_EQ(y->govde, R"({"yazicilar":[]})");

  ASSERT_TRUE(cupsd_.ham_kuyruk("POS80", yazici_.port()));
  // Makes the queue the default, which the list reports as varsayilan.
  ASSERT_EQ(test::calistir({"lpadmin", "-d", "POS80"}), 0);
  y = o.rota("POST", "/__masaustu/yazicilar");
  const auto j = nlohmann::json::parse(y->govde);
  ASSERT_EQ(j["yazicilar"].size(), 1u);
  // The driver text comes from the CUPS installation, so it is taken from the answer and put back;
  // the rest is compared byte for byte.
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
  // Since 7 and 256 share no factor, 256 steps in a row give every byte value once: 0, 7, ... 252,
  // then 3. Lost, changed or shifted bytes would show.
  for (std::size_t i = 0; i < veri.size(); ++i) veri[i] = static_cast<char>(i * 7 % 256);
  // The name has a space before it and a no-break space after it, and must still find the queue
  // "Kasa".
  auto y = o.rota("POST", "/__masaustu/yazdir",
                  R"({"yazici":" Kasa\u00a0","veri":")" + base64_kodla(veri) + R"("})");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->durum, 200) << y->govde;
  EXPECT_EQ(y->govde, R"({"ok":true})");
  json_basliklari(*y);
  // CUPS passes a job on in its own time after accepting it, so the test waits for the first job
  // to arrive.
  const auto gelen = yazici_.isi_bekle(0, 20s);
  ASSERT_TRUE(gelen) << cupsd_.hata_gunlugu();
  EXPECT_EQ(*gelen, veri);
}

TEST_F(MasaustuYaziciTest, BilinmeyenYazici502VeGunluk) {
  test::MasaustuOrtami o;
  ASSERT_TRUE(cupsd_.ham_kuyruk("Kasa", yazici_.port()));
  // The data is valid base64 and another queue exists, so the unknown name is the only reason to
  // fail.
  auto y = o.rota("POST", "/__masaustu/yazdir", R"({"yazici":"Yok","veri":"AAAA"})");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->durum, 502);
  EXPECT_EQ(y->govde, R"({"error":"Yazıcı açılamadı"})");
  json_basliklari(*y);
  // The whole log is compared: the failure is written once, and nothing else is.
  EXPECT_EQ(o.gunluk(), std::vector<std::string>{"yazdırılamadı: Yazıcı açılamadı"});
}

}  // namespace
}  // namespace velmora
