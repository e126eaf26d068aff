/*
 * Exercises the response cache end to end against a real SQLite file, then the building of an HTTP
 * answer from a cached entry. Each database test writes through onbellege_yaz, reads back through
 * one of the three read functions, and uses raw SQL on the same connection to see what the table
 * truly holds. That second view matters because a read gives nothing both for an absent row and
 * for one it cannot use. Session rows (parca 0) hold sealed bodies, so the sealing environment has
 * to be set up before anything is written. Log lines are compared as well, since a failed write
 * reports itself only there.
 */
#include "depo/onbellek.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "depo/muhur.h"
#include "ortak/gecici_klasor.h"
#include "ortak/muhur_ortami.h"
#include "ortak/veritabani_testi.h"
#include "temel/gunluk.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A row as stored, with the body still sealed and no check made on its values, so a test can tell
// a row that is gone from one that the cache refuses to give.
struct HamSatir {
  std::int64_t parca;
  std::int64_t durum;
  std::string tur;
  std::string govde;
  std::int64_t zaman;
};

// The defaults describe an ordinary HTML page, so a test names only the values it is about. The
// arguments run body, time, status, type, which is not the order of the table's columns.
OnbellekKaydi kayit(std::string govde, std::int64_t zaman, std::uint16_t durum = 200,
                    std::string tur = "text/html; charset=utf-8") {
  OnbellekKaydi k;
  k.tur = std::move(tur);
  k.govde = std::move(govde);
  k.zaman = zaman;
  k.durum = durum;
  return k;
}

class OnbellekTest : public test::VeritabaniTesti {
 protected:
  // The ASSERT returns from the lambda only: a failing statement marks the test as failed, but the
  // lines after the call still run. The SQL runs on the store's own connection, so a BEGIN given
  // here also covers the onbellege_yaz calls that follow until COMMIT.
  void calistir(const std::string& sql) {
    vt_->kilitle([&](sqlite3* db) {
      char* hata = nullptr;
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &hata), SQLITE_OK) << hata;
    });
  }

  // Gives the first column of the first row. A statement that cannot be prepared, or that yields
  // no row, gives -1, which no count(*) can equal, so a broken query fails the comparison instead
  // of passing as zero.
  std::int64_t say(const std::string& sql) {
    return vt_->kilitle([&](sqlite3* db) -> std::int64_t {
      auto d = Deyim::hazirla(db, sql);
      if (!d || d.deger().adim() != SQLITE_ROW) return -1;
      return d.deger().sutun_tam(0);
    });
  }

  // Reads past the cache's own functions: the body comes back as the bytes in the table, an "NVS1"
  // envelope for a sealed row. An empty result means that the row is absent or the query could not
  // be prepared.
  std::optional<HamSatir> ham(const std::string& anahtar) {
    return vt_->kilitle([&](sqlite3* db) -> std::optional<HamSatir> {
      auto d = Deyim::hazirla(
          db, "SELECT parca, durum, tur, govde, zaman FROM onbellek WHERE anahtar = ?1");
      if (!d) return std::nullopt;
      Deyim& st = d.deger();
      st.bagla_metin(1, anahtar);
      if (st.adim() != SQLITE_ROW) return std::nullopt;
      return HamSatir{st.sutun_tam(0), st.sutun_tam(1), st.sutun_metin(2), st.sutun_metin(3),
                      st.sutun_tam(4)};
    });
  }

  // Built after the base class, whose klasor_ supplies the path, and destroyed before it, so the
  // folder exists for as long as the sealing environment uses it.
  test::MuhurOrtami ortam_{klasor_.yol()};
};

TEST_F(OnbellekTest, GidisDonusIkiParcada) {
  std::string ikili;
  for (int i = 0; i < 256; ++i) ikili += static_cast<char>(i);
  for (const bool ortak : {false, true}) {
    for (const std::string& govde : {std::string(), std::string("<h1>Kasa</h1>"), ikili}) {
      // The flag and the body's length make the key unique per round: the empty session body gets
      // "/kasa?o=00", the 256-byte shared one "/kasa?o=1256". The lookup with a trailing space
      // after the loops relies on that first key being present.
      const std::string anahtar = "/kasa?o=" + std::to_string(ortak) + std::to_string(govde.size());
      onbellege_yaz(*vt_, anahtar, ortak, kayit(govde, 1'700'000'000'123, 203, "text/html"));
      auto k = onbellekten_oku(*vt_, anahtar);
      ASSERT_TRUE(k) << anahtar;
      EXPECT_EQ(k->govde, govde);
      EXPECT_EQ(k->tur, "text/html");
      EXPECT_EQ(k->durum, 203);
      EXPECT_EQ(k->zaman, 1'700'000'000'123);

      auto h = ham(anahtar);
      ASSERT_TRUE(h);
      EXPECT_EQ(h->parca, ortak ? PARCA_ORTAK : PARCA_OTURUM);
      if (ortak) {
        EXPECT_EQ(h->govde, govde);
      } else {
        EXPECT_EQ(h->govde.substr(0, 4), "NVS1");
        EXPECT_EQ(zarfi_ac(h->govde), govde);
        // An empty string is found at position 0 of any text, so the search for leaked plain text
        // means something only for a body with content.
        if (!govde.empty()) {
          EXPECT_EQ(h->govde.find(govde), std::string::npos);
        }
      }
    }
  }
  EXPECT_EQ(onbellekten_oku(*vt_, "/yok"), std::nullopt);
  EXPECT_EQ(onbellekten_oku(*vt_, "/kasa?o=00 "), std::nullopt);  // keys are not normalised
  EXPECT_TRUE(gunluk().empty());
}

TEST_F(OnbellekTest, AyniAnahtarYenilenirParcasiKalir) {
  // The second write to a key replaces body, type, status and time but not the partition, which
  // the first write settles. Whether the body is sealed follows the latest write instead, so the
  // two can disagree, as the later cases show.
  onbellege_yaz(*vt_, "/a", false, kayit("bir", 10, 200, "text/html"));
  onbellege_yaz(*vt_, "/a", false, kayit("iki", 20, 404, "application/json"));
  EXPECT_EQ(say("SELECT count(*) FROM onbellek"), 1);
  auto k = onbellekten_oku(*vt_, "/a");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->govde, "iki");
  EXPECT_EQ(k->durum, 404);
  EXPECT_EQ(k->tur, "application/json");
  EXPECT_EQ(k->zaman, 20);

  // First written as shared, then as session-bound: it stays shared but sealed.
  onbellege_yaz(*vt_, "/assets/app.js", true, kayit("console.log(1)", 30));
  onbellege_yaz(*vt_, "/assets/app.js", false, kayit("console.log(2)", 40));
  auto h = ham("/assets/app.js");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->parca, PARCA_ORTAK);
  EXPECT_EQ(h->govde.substr(0, 4), "NVS1");
  EXPECT_EQ(onbellekten_oku(*vt_, "/assets/app.js")->govde, "console.log(2)");
  // Clearing goes by the partition column, not by whether the body is sealed: the sealed app.js
  // row is in the shared partition and survives, while "/a" is deleted.
  oturum_onbellegini_temizle(*vt_);
  EXPECT_EQ(onbellekten_oku(*vt_, "/assets/app.js")->govde, "console.log(2)");
  EXPECT_EQ(onbellekten_oku(*vt_, "/a"), std::nullopt);

  // And the other way round: the first partition (0) stays, the body is plain.
  onbellege_yaz(*vt_, "/b", false, kayit("gizli", 50));
  onbellege_yaz(*vt_, "/b", true, kayit("açık", 60));
  EXPECT_EQ(ham("/b")->parca, PARCA_OTURUM);
  EXPECT_EQ(ham("/b")->govde, "açık");
}

// The check is asked with the lock held, once per write: false leaves the
// row as it was (or absent), in either partition.
TEST_F(OnbellekTest, GecersizlesenYazmaHicbirSeyYazmaz) {
  onbellege_yaz(*vt_, "/a", false, kayit("eski", 10));
  for (const bool ortak : {false, true}) {
    int soruldu = 0;
    const std::string anahtar = ortak ? "/assets/yeni.js" : "/a";
    onbellege_yaz(*vt_, anahtar, ortak, kayit("yeni", 20), [&] {
      // Counted so that a check asked twice, or not at all, shows up after the write.
      ++soruldu;
      // Another thread finds the lock taken.
      auto bos = std::async(std::launch::async, [&] {
        // The attempt has to come from a second thread, and std::launch::async guarantees one; a
        // deferred task would run inside bos.get() on the thread that holds the lock. It must also
        // be the attempt that does not wait, because the holder is itself waiting for the answer
        // here.
        return vt_->beklemeden_kilitle([](Erisim&) { return 0; }).has_value();
      });
      EXPECT_FALSE(bos.get()) << "kilit tutulmadan soruldu";
      return false;
    });
    EXPECT_EQ(soruldu, 1) << ortak;
  }
  EXPECT_EQ(onbellekten_oku(*vt_, "/a")->govde, "eski");
  EXPECT_EQ(onbellekten_oku(*vt_, "/assets/yeni.js"), std::nullopt);
  onbellege_yaz(*vt_, "/a", false, kayit("yeni", 30), [] { return true; });
  EXPECT_EQ(onbellekten_oku(*vt_, "/a")->govde, "yeni");
  EXPECT_TRUE(gunluk().empty());
}

TEST_F(OnbellekTest, MihirliBaslayanDuzGovdeYokSayilirSatirKalir) {
  // A shared body is stored as it is, so one that happens to begin with "NVS1" looks like an
  // envelope when read. It cannot be opened and the read gives nothing, yet the row is left in
  // place. "NVS" is one character short of the mark and reads as plain text.
  onbellege_yaz(*vt_, "/assets/x.bin", true, kayit("NVS1 aslında düz", 1));
  EXPECT_EQ(onbellekten_oku(*vt_, "/assets/x.bin"), std::nullopt);
  EXPECT_TRUE(ham("/assets/x.bin"));
  onbellege_yaz(*vt_, "/assets/k.bin", true, kayit("NVS", 1));
  EXPECT_EQ(onbellekten_oku(*vt_, "/assets/k.bin")->govde, "NVS");
}

TEST_F(OnbellekTest, BaskaMakinedenGelenMuhurluGovdeYokSayilirSatirKalir) {
  onbellege_yaz(*vt_, "/panel", false, kayit("gizli", 1));
  onbellege_yaz(*vt_, "/ortak.css", true, kayit("body{}", 1));
  if (!ortam_.baska_makineye_gec()) GTEST_SKIP() << "the platform seals to its user only";
  // Only the sealed entry is lost to the new machine. It is passed over and not deleted, and the
  // plain shared entry reads as before.
  EXPECT_EQ(onbellekten_oku(*vt_, "/panel"), std::nullopt);
  EXPECT_TRUE(ham("/panel"));
  EXPECT_EQ(onbellekten_oku(*vt_, "/ortak.css")->govde, "body{}");
}

TEST_F(OnbellekTest, OturumParcasi1501deEnEskiyiSilerOrtagaDokunmaz) {
  onbellege_yaz(*vt_, "/ortak-eski", true, kayit("o", 0));
  // Times out of write order, so "oldest" means the smallest time, not the first write.
  const auto zaman = [](int i) {
    // 7919 shares no factor with 1500, so the 1500 rows get 1500 different times, from 1000 to
    // 2499. For example, i = 0 gives 1500 and i = 500 gives (3959500 + 500) % 1500 = 0, hence
    // 1000, the smallest.
    return 1000 + static_cast<std::int64_t>((i * 7919 + 500) % 1500);
  };
  for (int i = 0; i < 1500; ++i) {
    onbellege_yaz(*vt_, "/o" + std::to_string(i), false, kayit("g", zaman(i)));
  }
  EXPECT_EQ(say("SELECT count(*) FROM onbellek WHERE parca = 0"), 1500);
  int eski = 0;
  for (int i = 0; i < 1500; ++i) {
    if (zaman(i) < zaman(eski)) eski = i;
  }
  // If the oldest row were also the first written, deleting by write order would pass the test
  // too.
  ASSERT_NE(eski, 0);
  // Time 5000 is later than all the others, so the row just written is not the one trimmed. The
  // shared row with time 0 is older still, and its survival shows that the bound is applied per
  // partition.
  onbellege_yaz(*vt_, "/o-yeni", false, kayit("g", 5000));
  EXPECT_EQ(say("SELECT count(*) FROM onbellek WHERE parca = 0"), 1500);
  EXPECT_EQ(onbellekten_oku(*vt_, "/o" + std::to_string(eski)), std::nullopt);
  EXPECT_EQ(ham("/o" + std::to_string(eski)), std::nullopt);
  EXPECT_TRUE(onbellekten_oku(*vt_, "/o0"));
  EXPECT_TRUE(onbellekten_oku(*vt_, "/o-yeni"));
  EXPECT_EQ(onbellekten_oku(*vt_, "/ortak-eski")->govde, "o");
  EXPECT_EQ(say("SELECT count(*) FROM onbellek WHERE parca = 1"), 1);
}

TEST_F(OnbellekTest, OrtakParca4000Tutar) {
  // One transaction around the loop lets the 4000 writes share a single commit instead of paying
  // for one each.
  calistir("BEGIN");
  for (int i = 0; i < 4000; ++i) {
    onbellege_yaz(*vt_, "/assets/" + std::to_string(i), true, kayit("x", 100 + i));
  }
  calistir("COMMIT");
  onbellege_yaz(*vt_, "/oturum", false, kayit("x", 1));
  // This is shared row 4001, so the one with the smallest time goes: "/assets/0" at 100, while
  // "/assets/1" at 101 stays.
  onbellege_yaz(*vt_, "/assets/yeni", true, kayit("x", 99'999));
  EXPECT_EQ(say("SELECT count(*) FROM onbellek WHERE parca = 1"), 4000);
  EXPECT_EQ(ham("/assets/0"), std::nullopt);
  EXPECT_TRUE(ham("/assets/1"));
  EXPECT_TRUE(ham("/oturum"));  // the oldest row overall, but of the other partition
}

TEST_F(OnbellekTest, TemizlemeYalnizOturumParcasiniSiler) {
  for (int i = 0; i < 5; ++i) {
    onbellege_yaz(*vt_, "/oturum/" + std::to_string(i), false, kayit("o", i));
    onbellege_yaz(*vt_, "/ortak/" + std::to_string(i), true, kayit("p", i));
  }
  oturum_onbellegini_temizle(*vt_);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(onbellekten_oku(*vt_, "/oturum/" + std::to_string(i)), std::nullopt);
    EXPECT_EQ(onbellekten_oku(*vt_, "/ortak/" + std::to_string(i))->govde, "p");
  }
  EXPECT_EQ(say("SELECT count(*) FROM onbellek"), 5);
  oturum_onbellegini_temizle(*vt_);  // an empty partition is no error
  EXPECT_TRUE(gunluk().empty());
}

TEST_F(OnbellekTest, TuruneSigmayanDegerYokSayilir) {
  struct Durum {
    const char* ad;
    const char* sql;
  };
  // Each row has one value that does not fit. They are in the shared partition with the plain body
  // "A" (x'41'), so a refusal cannot come from unsealing. 65536 is one more than a 16-bit status
  // can hold and would wrap to 0 if it were merely cast. x'74657874' spells "text", but it is
  // stored as a blob and not as text, which is enough to refuse it.
  const Durum durumlar[] = {
      {"eksi durum", "INSERT INTO onbellek VALUES ('/k', 1, -1, 'text/plain', x'41', 1)"},
      {"büyük durum", "INSERT INTO onbellek VALUES ('/k', 1, 65536, 'text/plain', x'41', 1)"},
      {"metin durum", "INSERT INTO onbellek VALUES ('/k', 1, 'iki yüz', 'text/plain', x'41', 1)"},
      {"UTF-8 olmayan tür", "INSERT INTO onbellek VALUES ('/k', 1, 200, x'74ff', x'41', 1)"},
      {"ikili tür", "INSERT INTO onbellek VALUES ('/k', 1, 200, x'74657874', x'41', 1)"},
      {"metin zaman", "INSERT INTO onbellek VALUES ('/k', 1, 200, 'text/plain', x'41', 'dün')"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    // The rows share the key '/k', so the previous one is removed first to leave only the row
    // under test.
    calistir("DELETE FROM onbellek");
    calistir(d.sql);
    EXPECT_EQ(onbellekten_oku(*vt_, "/k"), std::nullopt);
  }
  calistir("DELETE FROM onbellek");
  // The accepted side of the same limits: the largest 16-bit status, a type outside ASCII and a
  // time before 1970.
  calistir("INSERT INTO onbellek VALUES ('/k', 1, 65535, 'türkçe/ç', x'41', -5)");
  auto k = onbellekten_oku(*vt_, "/k");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->durum, 65535);
  EXPECT_EQ(k->tur, "türkçe/ç");
  EXPECT_EQ(k->zaman, -5);
}

TEST_F(OnbellekTest, MuhurlenemezseGunluklerEskiSatirKalir) {
  onbellege_yaz(*vt_, "/panel?id=1", false, kayit("eski", 10, 200));
  // Keeps the sealed bytes, not the opened text. Sealing the same text again gives different
  // bytes, so finding them equal later proves that the row was not rewritten.
  const auto once = ham("/panel?id=1");
  ASSERT_TRUE(once);
  if (!ortam_.muhurlemeyi_boz()) GTEST_SKIP() << "the platform's sealing cannot be broken";

  onbellege_yaz(*vt_, "/panel?id=1", false, kayit("yeni", 20, 500));
  onbellege_yaz(*vt_, "/panel?id=2", false, kayit("yeni", 20, 500));
  // A line each, with the sealing's reason after it.
  const auto g = gunluk();
  ASSERT_EQ(g.size(), 2u);
  for (std::size_t i = 0; i < g.size(); ++i) {
    const std::string onek =
        "önbellek şifrelenemedi, yazılmadı (/panel?id=" + std::to_string(i + 1) + "): ";
    // rfind with position 0 can match only at the start, which makes this a "begins with" test.
    // The size check after it requires some reason to follow the prefix, without fixing the
    // platform's wording.
    EXPECT_EQ(g[i].rfind(onek, 0), 0u) << g[i];
    EXPECT_GT(g[i].size(), onek.size()) << g[i];
  }
  const auto sonra = ham("/panel?id=1");
  ASSERT_TRUE(sonra);
  EXPECT_EQ(sonra->govde, once->govde);
  EXPECT_EQ(sonra->zaman, 10);
  EXPECT_EQ(sonra->durum, 200);
  EXPECT_EQ(ham("/panel?id=2"), std::nullopt);
  // Shared answers need no sealing and are still written.
  onbellege_yaz(*vt_, "/assets/a.css", true, kayit("a{}", 30));
  EXPECT_EQ(onbellekten_oku(*vt_, "/assets/a.css")->govde, "a{}");

  ortam_.muhurlemeyi_onar();
  // The row sealed before the failure still opens once sealing works again.
  EXPECT_EQ(onbellekten_oku(*vt_, "/panel?id=1")->govde, "eski");
}

TEST_F(OnbellekTest, YazmaHatasiGunluklenirBudamaYineCalisir) {
  // More rows than the bound, put in behind the store's back, and an upsert
  // that the database refuses.
  calistir("BEGIN");
  // Times run from 0 to 1599, which puts the partition 100 rows over its bound of 1500.
  for (int i = 0; i < 1600; ++i) {
    calistir("INSERT INTO onbellek VALUES ('/e" + std::to_string(i) + "', 0, 200, 't', x'41', " +
             std::to_string(i) + ")");
  }
  calistir("COMMIT");
  calistir(
      "CREATE TRIGGER yasak BEFORE INSERT ON onbellek WHEN NEW.anahtar = '/bozuk' "
      "BEGIN SELECT RAISE(ABORT, 'yazma yasak'); END");
  // The trigger aborts this insert, and its message ends up in the log line. Trimming runs all the
  // same and removes the whole excess at once: times 0 to 99 go, 1500 rows stay and the smallest
  // time left is 100.
  onbellege_yaz(*vt_, "/bozuk", false, kayit("g", 99'999));
  EXPECT_EQ(gunluk(), std::vector<std::string>{"önbellek yazılamadı (/bozuk): yazma yasak"});
  EXPECT_EQ(say("SELECT count(*) FROM onbellek WHERE parca = 0"), 1500);
  EXPECT_EQ(say("SELECT min(zaman) FROM onbellek"), 100);
}

TEST_F(OnbellekTest, SaltOkunurVeritabanindaYazmaGunluklenir) {
  onbellege_yaz(*vt_, "/a", true, kayit("eski", 1));
  // The writable connection is closed before the same file is opened again through a URI with
  // mode=ro, which makes SQLite refuse every write on it.
  vt_.reset();
  auto v = Veritabani::ac("file:" + (klasor_.yol() / "velmora.db").string() + "?mode=ro");
  ASSERT_TRUE(v) << v.hata().mesaj;
  onbellege_yaz(*v.deger(), "/a", true, kayit("yeni", 2));
  const auto g = gunluk();
  ASSERT_EQ(g.size(), 1u);
  // The text before the colon is the cache's own and is compared in full. The rest is SQLite's
  // message, of which only the word "readonly" is required.
  EXPECT_EQ(g[0].rfind("önbellek yazılamadı (/a): ", 0), 0u) << g[0];
  EXPECT_NE(g[0].find("readonly"), std::string::npos) << g[0];
  EXPECT_EQ(onbellekten_oku(*v.deger(), "/a")->govde, "eski");
}

TEST_F(OnbellekTest, BudamaSorgusuDiziniKullanir) {
  // The trim statements exactly as the store runs them: the prescribed one,
  // and the one that deletes only the rows over the bound.
  const char* sorgular[] = {
      "DELETE FROM onbellek WHERE anahtar IN (\n"
      "SELECT anahtar FROM onbellek WHERE parca = ?1 ORDER BY zaman DESC LIMIT -1 OFFSET ?2)",
      "DELETE FROM onbellek WHERE rowid IN (\n"
      "SELECT rowid FROM onbellek WHERE parca = ?1 ORDER BY zaman, rowid LIMIT ?2)",
  };
  // Both statements pick the same excess from opposite ends. The first sorts newest first and
  // skips the ?2 rows to keep, LIMIT -1 meaning no limit; the second sorts oldest first and takes
  // ?2 rows to delete. With 1501 rows and a bound of 1500, ?2 is 1500 in the first and 1 in the
  // second.
  for (const char* sorgu : sorgular) {
    const std::string plan_sql = std::string("EXPLAIN QUERY PLAN ") + sorgu;
    const std::string plan = vt_->kilitle([&](sqlite3* db) {
      std::string p;
      // EXPLAIN QUERY PLAN only describes the statement, so nothing is deleted and the parameters
      // can stay unbound. Column 3 of its rows is the readable detail that the checks search.
      auto d = Deyim::hazirla(db, plan_sql);
      // ASSERT_TRUE needs a function returning void and this lambda returns the plan, so the check
      // is an EXPECT followed by an explicit return.
      EXPECT_TRUE(d);
      if (!d) return p;
      while (d.deger().adim() == SQLITE_ROW) p += d.deger().sutun_metin(3) + "\n";
      return p;
    });
    // "(parca=?)" shows that the index is searched for one partition. A "TEMP B-TREE" would mean a
    // separate sort, and "SCAN onbellek" a walk over the whole table, on a statement meant to keep
    // the cache trimmed.
    EXPECT_NE(plan.find("INDEX onbellek_zaman (parca=?)"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;  // the index gives the order
    EXPECT_EQ(plan.find("SCAN onbellek"), std::string::npos) << plan;
  }
}

TEST_F(OnbellekTest, AyniAndaYazanVeOkuyanlar) {
  auto is = [this](int n) {
    for (int i = 0; i < 50; ++i) {
      // Four threads share ten keys, so they keep overwriting each other, even threads writing
      // plain bodies and odd ones sealed.
      const std::string anahtar = "/k" + std::to_string(i % 10);
      onbellege_yaz(*vt_, anahtar, n % 2 == 0, kayit("gövde" + std::to_string(i), i));
      auto k = onbellekten_oku(*vt_, anahtar);
      if (k) {
        // Another thread may replace the row between this thread's write and its read, so only the
        // common start of the body can be checked, not its number.
        EXPECT_EQ(k->govde.rfind("gövde", 0), 0u);
      }
    }
  };
  std::vector<std::thread> iplikler;
  for (int n = 0; n < 4; ++n) iplikler.emplace_back(is, n);
  for (auto& t : iplikler) t.join();
  EXPECT_EQ(say("SELECT count(*) FROM onbellek"), 10);
  EXPECT_TRUE(gunluk().empty());
}

// The read for a thread that must not wait gives a plain entry as the
// ordinary read does, and nothing for what it cannot give at once.
TEST_F(OnbellekTest, HemenOkumaBeklemezMuhurAcmaz) {
  onbellege_yaz(*vt_, "/ortak", true, kayit("düz gövde", 7, 203, "text/css"));
  onbellege_yaz(*vt_, "/oturum", false, kayit("mühürlü gövde", 8));
  struct Durum {
    const char* anahtar;
    bool hemen_var;  // onbellekten_hemen_oku
    bool var;        // onbellekten_oku
  };
  for (const Durum& d :
       {Durum{"/ortak", true, true}, Durum{"/oturum", false, true}, Durum{"/yok", false, false}}) {
    SCOPED_TRACE(d.anahtar);
    // Gives nothing for the sealed "/oturum" although the lock is free, because opening a seal is
    // work that this read leaves to the others.
    auto hemen = onbellekten_hemen_oku(*vt_, d.anahtar);
    auto k = onbellekten_oku(*vt_, d.anahtar);
    // With the lock free, the no-wait read always reads, sealed or not.
    auto beklemeden = onbellekten_beklemeden_oku(*vt_, d.anahtar);
    EXPECT_EQ(hemen.has_value(), d.hemen_var);
    EXPECT_EQ(k.has_value(), d.var);
    // Two layers of optional: the outer one is empty if the lock was taken, the inner one if there
    // is no usable entry. "/yok" therefore gives a filled outer and an empty inner.
    ASSERT_TRUE(beklemeden);
    EXPECT_EQ(beklemeden->has_value(), d.var);
    for (const auto* o : {&hemen, &*beklemeden}) {
      if (!*o || !k) continue;
      EXPECT_EQ((*o)->govde, k->govde);
      EXPECT_EQ((*o)->tur, k->tur);
      EXPECT_EQ((*o)->durum, k->durum);
      EXPECT_EQ((*o)->zaman, k->zaman);
    }
  }

  // While another thread holds the lock it answers nothing at once; a read
  // that waited for the lock would never return, as the holder waits for it.
  std::promise<void> tutuyor, bitti;
  std::thread tutan([&] {
    vt_->kilitle([&](sqlite3*) {
      tutuyor.set_value();
      bitti.get_future().wait();
    });
  });
  // Without this wait the reads below could run before the other thread has the lock, and would
  // then find the entry.
  tutuyor.get_future().wait();
  EXPECT_EQ(onbellekten_hemen_oku(*vt_, "/ortak"), std::nullopt);
  EXPECT_EQ(onbellekten_beklemeden_oku(*vt_, "/ortak"), std::nullopt);
  // Must come before join: the holder leaves the lock only after this signal, so joining first
  // would wait forever.
  bitti.set_value();
  tutan.join();
  EXPECT_TRUE(onbellekten_hemen_oku(*vt_, "/ortak"));
  EXPECT_TRUE(gunluk().empty());
}

TEST(OnbellekYaniti, DurumBasliklarVeGovde) {
  struct Durum {
    std::uint16_t durum;
    std::uint16_t beklenen;
  };
  // A stored status is passed on from 100 to 999 and becomes 200 outside that range. 99 and 1000
  // are the nearest values on either side, 0 and 65535 the ends of the 16-bit type.
  for (const auto& d : {Durum{0, 200}, Durum{99, 200}, Durum{100, 100}, Durum{304, 304},
                        Durum{999, 999}, Durum{1000, 200}, Durum{65535, 200}}) {
    EXPECT_EQ(onbellek_yaniti(kayit("g", 0, d.durum), false).durum, d.beklenen) << d.durum;
  }

  struct TurDurumu {
    std::string tur;
    bool gecerli;
  };
  // A type is usable as a header value if it has no control bytes other than tab: 0x1f, 0x7f, NUL,
  // CR and LF spoil it, while bytes from 0x80 up and an empty type are accepted. The NUL case
  // gives its length of 3 because a plain literal would end at "a".
  const TurDurumu turler[] = {
      {"text/html; charset=utf-8", true},
      {"", true},
      {"a\tb c", true},
      {"t\xc3\xbcr/\x80\xff", true},
      {"~!", true},
      {"text/html\r\nset-cookie: x=1", false},
      {"a\nb", false},
      {std::string("a\0b", 3), false},
      {"a\x7f", false},
      {"a\x1f", false},
  };
  for (const auto& t : turler) {
    const Yanit y = onbellek_yaniti(kayit("gövde", 0, 200, t.tur), false);
    std::vector<Baslik> beklenen;
    // An unusable type costs the answer only its content-type header; cache-control and the body
    // are still sent. The vectors are compared whole, so the order of the headers counts too.
    if (t.gecerli) beklenen.emplace_back("content-type", t.tur);
    beklenen.emplace_back("cache-control", "no-store");
    EXPECT_EQ(y.basliklar, beklenen) << t.tur;
    EXPECT_EQ(y.govde, "gövde");
  }
}

TEST(OnbellekYaniti, ZamanBasligi) {
  // Milliseconds since 1970 become UTC text with exactly three decimals: 951782400007 is 951782400
  // seconds, the start of 29 February 2000, and 7 ms, written ".007". The last row is the final
  // millisecond that fits a four-digit year.
  const std::pair<std::int64_t, const char*> zamanlar[] = {
      {1'700'000'000'123, "2023-11-14T22:13:20.123Z"},
      {0, "1970-01-01T00:00:00.000Z"},
      {951'782'400'007, "2000-02-29T00:00:00.007Z"},
      {253'402'300'799'999, "9999-12-31T23:59:59.999Z"},
  };
  for (const auto& [ms, metin] : zamanlar) {
    const Yanit y = onbellek_yaniti(kayit("", ms, 200, "application/json"), true);
    EXPECT_EQ(y.basliklar, (std::vector<Baslik>{{"content-type", "application/json"},
                                                {"cache-control", "no-store"},
                                                {"x-velmora-onbellek", metin}}));
  }
  // The time header does not depend on the type: "\n" removes content-type, and 5 ms is still
  // written as ".005Z".
  EXPECT_EQ(onbellek_yaniti(kayit("", 5, 200, "\n"), true).basliklar,
            (std::vector<Baslik>{{"cache-control", "no-store"},
                                 {"x-velmora-onbellek", "1970-01-01T00:00:00.005Z"}}));
}

}  // namespace
}  // namespace velmora
