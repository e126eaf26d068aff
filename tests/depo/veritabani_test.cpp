// The connection's kept statements: reset after every use, however it ended,
// and finalized before the connection closes.
#include "depo/veritabani.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "depo/ayar.h"
#include "depo/onbellek.h"
#include "ortak/muhur_ortami.h"
#include "ortak/veritabani_testi.h"

namespace velmora {
namespace {

OnbellekKaydi kayit(std::string govde, std::int64_t zaman) {
  OnbellekKaydi k;
  k.tur = "text/plain";
  k.govde = std::move(govde);
  k.zaman = zaman;
  return k;
}

class VeritabaniTest : public test::VeritabaniTesti {
 protected:
  void calistir(Veritabani& vt, const std::string& sql) {
    vt.kilitle([&](sqlite3* db) {
      char* hata = nullptr;
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &hata), SQLITE_OK) << hata;
    });
  }

  // Every statement open on the connection, with its SQL as bound now.
  struct Acik {
    bool mesgul;
    std::string sql;
  };
  std::vector<Acik> acik_deyimler() {
    return vt_->kilitle([](sqlite3* db) {
      std::vector<Acik> v;
      for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st != nullptr;
           st = sqlite3_next_stmt(db, st)) {
        char* sql = sqlite3_expanded_sql(st);
        v.push_back({sqlite3_stmt_busy(st) != 0, sql ? sql : ""});
        sqlite3_free(sql);
      }
      return v;
    });
  }

  // Some of the store's work, a read left on a row that does not fit among it.
  void biraz_is() {
    onbellege_yaz(*vt_, "/gizli-anahtar", true, kayit("gövde", 1));
    onbellege_yaz(*vt_, "/oturum-sayfasi", false, kayit("kişisel", 2));
    ASSERT_TRUE(onbellekten_oku(*vt_, "/gizli-anahtar"));
    ASSERT_TRUE(onbellekten_oku(*vt_, "/oturum-sayfasi"));
    calistir(*vt_, "INSERT INTO onbellek VALUES ('/metin-durum', 1, 'iki', 't', x'41', 1)");
    ASSERT_FALSE(onbellekten_oku(*vt_, "/metin-durum"));  // returns while on the row
    ayar_yaz(*vt_, "oturum", "sır-değer");
    ASSERT_EQ(ayar_oku(*vt_, "oturum"), "sır-değer");
    ayar_sil(*vt_, "yok");
    oturum_onbellegini_temizle(*vt_);
  }

  test::MuhurOrtami muhur_{klasor_.yol()};
};

TEST_F(VeritabaniTest, KullanilanDeyimlerSifirlanirBaglamalarSilinir) {
  biraz_is();
  const auto acik = acik_deyimler();
  EXPECT_GE(acik.size(), 6u);  // kept: the cache's and the settings' statements
  for (const auto& a : acik) {
    EXPECT_FALSE(a.mesgul) << a.sql;
    // No key or value stays bound to a kept statement.
    for (const char* iz : {"gizli", "oturum-sayfasi", "metin-durum", "sır", "oturum'"}) {
      EXPECT_EQ(a.sql.find(iz), std::string::npos) << a.sql;
    }
  }
}

TEST_F(VeritabaniTest, KapatmaDeyimleriBitirirSonraKapatir) {
  biraz_is();
  ASSERT_FALSE(acik_deyimler().empty());
  EXPECT_TRUE(vt_->kapat());  // sqlite3_close: SQLITE_BUSY if any statement were left
  EXPECT_TRUE(vt_->kapat());  // closing again is no error
}

TEST_F(VeritabaniTest, KapatmaAcikKalanYabanciDeyimdeBasarisiz) {
  biraz_is();
  // A statement the connection does not keep, left open by its owner.
  sqlite3_stmt* yabanci = vt_->kilitle([](sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT 1", -1, &st, nullptr), SQLITE_OK);
    return st;
  });
  EXPECT_FALSE(vt_->kapat());
  // Still usable, its kept statements prepared again on demand.
  onbellege_yaz(*vt_, "/sonra", true, kayit("g", 3));
  EXPECT_EQ(onbellekten_oku(*vt_, "/sonra")->govde, "g");
  vt_->kilitle([&](sqlite3*) { sqlite3_finalize(yabanci); });
  EXPECT_TRUE(vt_->kapat());
}

TEST_F(VeritabaniTest, YaridaKalanDeyimSonrakiKullanimdaCalisir) {
  calistir(*vt_,
           "CREATE TRIGGER yasak BEFORE INSERT ON onbellek WHEN NEW.anahtar = '/bozuk' "
           "BEGIN SELECT RAISE(ABORT, 'yazma yasak'); END");
  calistir(*vt_,
           "CREATE TRIGGER ayar_yasak BEFORE INSERT ON ayar WHEN NEW.anahtar = 'bozuk' "
           "BEGIN SELECT RAISE(ABORT, 'ayar yasak'); END");
  onbellege_yaz(*vt_, "/bozuk", true, kayit("g", 1));
  onbellege_yaz(*vt_, "/iyi", true, kayit("iyi", 2));
  ayar_yaz(*vt_, "bozuk", "x");
  ayar_yaz(*vt_, "iyi", "y");
  EXPECT_EQ(gunluk(), (std::vector<std::string>{"önbellek yazılamadı (/bozuk): yazma yasak",
                                                "ayar yazılamadı (bozuk): ayar yasak"}));
  EXPECT_EQ(onbellekten_oku(*vt_, "/bozuk"), std::nullopt);
  EXPECT_EQ(onbellekten_oku(*vt_, "/iyi")->govde, "iyi");
  EXPECT_EQ(ayar_oku(*vt_, "iyi"), "y");

  // A read that stopped on a row it could not use, then reads of good rows.
  calistir(*vt_, "INSERT INTO onbellek VALUES ('/metin-durum', 1, 'iki', 't', x'41', 1)");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(onbellekten_oku(*vt_, "/metin-durum"), std::nullopt);
    EXPECT_EQ(onbellekten_oku(*vt_, "/iyi")->govde, "iyi");
  }
}

TEST_F(VeritabaniTest, OkumaAyniDeyimleYazilaniGorur) {
  auto ikinci = Veritabani::ac(klasor_.yol() / "velmora.db");
  ASSERT_TRUE(ikinci) << ikinci.hata().mesaj;
  EXPECT_EQ(onbellekten_oku(*vt_, "/a"), std::nullopt);
  EXPECT_EQ(ayar_oku(*vt_, "seri"), std::nullopt);
  for (int i = 1; i <= 3; ++i) {
    const std::string g = "gövde " + std::to_string(i);
    onbellege_yaz(*vt_, "/a", i % 2 == 0, kayit(g, i));
    EXPECT_EQ(onbellekten_oku(*vt_, "/a")->govde, g);
    // Another connection's commit is seen too: no read snapshot is held over.
    onbellege_yaz(*ikinci.deger(), "/a", true, kayit(g + " öteki", i));
    EXPECT_EQ(onbellekten_oku(*vt_, "/a")->govde, g + " öteki");
    ayar_yaz(*ikinci.deger(), "seri", g);
    EXPECT_EQ(ayar_oku(*vt_, "seri"), g);
    ayar_sil(*ikinci.deger(), "seri");
    EXPECT_EQ(ayar_oku(*vt_, "seri"), std::nullopt);
  }
}

TEST_F(VeritabaniTest, DeyimSiniriVeIcIceKullanim) {
  vt_->kilitle([](Erisim& e) {
    // The same statement twice at once: the inner use gets one of its own.
    auto dis = e.deyim("SELECT 1");
    ASSERT_TRUE(dis);
    ASSERT_EQ(dis.deger()->adim(), SQLITE_ROW);
    auto ic = e.deyim("SELECT 1");
    ASSERT_TRUE(ic);
    EXPECT_NE(ic.deger()->ham(), dis.deger()->ham());
    EXPECT_EQ(ic.deger()->adim(), SQLITE_ROW);
  });
  // More distinct statements than are kept: all run, the cache stays bounded.
  vt_->kilitle([](Erisim& e) {
    for (std::size_t i = 0; i < 2 * DeyimOnbellegi::SINIR; ++i) {
      auto d = e.deyim("SELECT " + std::to_string(i));
      ASSERT_TRUE(d);
      ASSERT_EQ(d.deger()->adim(), SQLITE_ROW);
      EXPECT_EQ(d.deger()->sutun_tam(0), static_cast<std::int64_t>(i));
    }
    auto kotu = e.deyim("SELEC 1");
    ASSERT_FALSE(kotu);
    EXPECT_NE(kotu.hata().mesaj.find("syntax error"), std::string::npos) << kotu.hata().mesaj;
  });
  std::size_t n = 0;
  vt_->kilitle([&](sqlite3* db) {
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st)) ++n;
  });
  EXPECT_LE(n, DeyimOnbellegi::SINIR);
}

}  // namespace
}  // namespace velmora
