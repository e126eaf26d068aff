/*
 * Exercises the settings functions against a database file in a temporary folder. Since these
 * calls return no error to check, the tests judge a write by reading it back and by the log: no
 * log file means nothing failed, and a failed write leaves one line. The last test covers opening
 * a database itself.
 */
#include "depo/ayar.h"

#include <gtest/gtest.h>

#include <thread>

#include "ortak/gecici_klasor.h"
#include "ortak/veritabani_testi.h"
#include "temel/gunluk.h"

namespace velmora {
namespace {

class AyarTest : public test::VeritabaniTesti {};

TEST_F(AyarTest, OkuYazSil) {
  EXPECT_EQ(ayar_oku(*vt_, "seri"), std::nullopt);
  ayar_yaz(*vt_, "seri", "birinci");
  ayar_yaz(*vt_, "seri", "ikinci");
  EXPECT_EQ(ayar_oku(*vt_, "seri"), "ikinci");
  const int satir = vt_->kilitle([](sqlite3* db) {
    auto d = Deyim::hazirla(db, "SELECT count(*) FROM ayar");
    d.deger().adim();
    return static_cast<int>(d.deger().sutun_tam(0));
  });
  // One row after two writes shows that the second replaced the first.
  EXPECT_EQ(satir, 1);
  ayar_sil(*vt_, "seri");
  EXPECT_EQ(ayar_oku(*vt_, "seri"), std::nullopt);
  ayar_sil(*vt_, "hiç yazılmadı");
  EXPECT_FALSE(std::filesystem::exists(klasor_.yol() / "velmora.log"));
}

TEST_F(AyarTest, BosVeTurkceDegerler) {
  ayar_yaz(*vt_, "oturum", "");
  // A stored empty value reads back as "", distinct from the nullopt of a missing key.
  EXPECT_EQ(ayar_oku(*vt_, "oturum"), "");
  ayar_yaz(*vt_, "anahtar'; DROP TABLE ayar; --", "ğüşıöç İ");
  EXPECT_EQ(ayar_oku(*vt_, "anahtar'; DROP TABLE ayar; --"), "ğüşıöç İ");
  EXPECT_EQ(ayar_oku(*vt_, "oturum"), "");
}

TEST_F(AyarTest, SaltOkunurVeritabanindaYazmaBirSatirGunlukler) {
  ayar_yaz(*vt_, "seri", "eski");
  // The first connection is closed before the same file is opened read-only.
  vt_.reset();
  auto v = Veritabani::ac("file:" + (klasor_.yol() / "velmora.db").string() + "?mode=ro");
  ASSERT_TRUE(v) << v.hata().mesaj;
  ayar_yaz(*v.deger(), "seri", "yeni");
  EXPECT_EQ(ayar_oku(*v.deger(), "seri"), "eski");
  const std::string g = gunluk_metni();
  EXPECT_EQ(std::count(g.begin(), g.end(), '\n'), 1);
  EXPECT_NE(g.find(" ayar yazılamadı (seri): "), std::string::npos) << g;
  EXPECT_NE(g.find("readonly"), std::string::npos) << g;
}

TEST_F(AyarTest, IkiIsParcacigiAyniAndaYazar) {
  // The prefixes keep the two threads' 200 keys apart, so neither overwrites the other while both
  // share one connection.
  auto yaz = [this](const std::string& on_ek) {
    for (int i = 0; i < 200; ++i) ayar_yaz(*vt_, on_ek + std::to_string(i), "d");
  };
  std::thread a(yaz, "a"), b(yaz, "b");
  a.join();
  b.join();
  EXPECT_EQ(ayar_oku(*vt_, "a199"), "d");
  EXPECT_EQ(ayar_oku(*vt_, "b199"), "d");
  EXPECT_FALSE(std::filesystem::exists(klasor_.yol() / "velmora.log"));
}

TEST(Veritabani, YolundaNulOlanAcilmaz) {
  // The explicit length of 11 keeps the bytes after the null; without it the string would end at
  // "/tmp/a".
  auto v = Veritabani::ac(std::string("/tmp/a\0b.db", 11));
  EXPECT_FALSE(v);
}

}  // namespace
}  // namespace velmora
