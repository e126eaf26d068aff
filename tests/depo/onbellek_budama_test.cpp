// The cache's counted trim against the prescribed trim statement, and the
// count across other connections and processes.
#include "depo/onbellek_budama.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "depo/onbellek.h"
#include "ortak/gecici_klasor.h"
#include "ortak/gunluk_okuyucu.h"
#include "ortak/komut.h"
#include "ortak/muhur_ortami.h"
#include "temel/gunluk.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The step number goes into the type and the body, so rows written at different steps can be told
// apart. Step 9, for example, gives "t9", "g9" and status 200 + 9 % 7 = 202.
OnbellekKaydi kayit(std::int64_t zaman, int adim) {
  OnbellekKaydi k;
  k.tur = "t" + std::to_string(adim);
  k.govde = "g" + std::to_string(adim);
  k.zaman = zaman;
  k.durum = static_cast<std::uint16_t>(200 + adim % 7);
  return k;
}

// A failed ASSERT leaves only the lambda: the failure is recorded, but the calling test goes on.
void calistir(Veritabani& vt, const std::string& sql) {
  vt.kilitle([&](sqlite3* db) {
    char* hata = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &hata), SQLITE_OK) << hata;
  });
}

// Every row in key order, body aside (sealed bodies differ by their nonce).
std::string icerik(Veritabani& vt) {
  return vt.kilitle([](sqlite3* db) {
    std::string s;
    sqlite3_stmt* st = nullptr;
    // The inner query fixes the order of the concatenated rows. The rowid is part of the text, so
    // two tables with equal keys but different rowids count as different.
    sqlite3_prepare_v2(db,
                       "SELECT group_concat(rowid || ' ' || anahtar || ' ' || parca || ' ' || "
                       "durum || ' ' || tur || ' ' || zaman, char(10)) "
                       "FROM (SELECT rowid, * FROM onbellek ORDER BY anahtar)",
                       -1, &st, nullptr);
    // An aggregate over an empty table still returns one row, holding NULL; that case gives the
    // empty string. The text is copied into s before the statement is finalized, since SQLite
    // frees it then.
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0) != nullptr) {
      s = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    return s;
  });
}

std::int64_t satir_sayisi(Veritabani& vt, int parca) {
  return vt.kilitle([&](sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM onbellek WHERE parca = ?1", -1, &st, nullptr);
    sqlite3_bind_int(st, 1, parca);
    // -1 stands for a failed query, so it cannot pass for an empty partition.
    const std::int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
  });
}

bool anahtar_var(Veritabani& vt, const std::string& anahtar) {
  return vt.kilitle([&](sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM onbellek WHERE anahtar = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, anahtar.c_str(), -1, SQLITE_TRANSIENT);
    const bool var = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return var;
  });
}

std::vector<std::string> anahtarlar(Veritabani& vt, int parca) {
  return vt.kilitle([&](sqlite3* db) {
    std::vector<std::string> v;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT anahtar FROM onbellek WHERE parca = ?1 ORDER BY anahtar", -1,
                       &st, nullptr);
    sqlite3_bind_int(st, 1, parca);
    while (sqlite3_step(st) == SQLITE_ROW) {
      v.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return v;
  });
}

std::unique_ptr<Veritabani> ac(const fs::path& yol) {
  auto v = Veritabani::ac(yol);
  // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
  // here and a null pointer returned; callers must check it before use.
  if (!v) ADD_FAILURE() << v.hata().mesaj;
  return v ? std::move(v).deger() : nullptr;
}

class BudamaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gunluk_sifirla_test();
    gunluk_yolunu_sabitle(klasor_.yol() / "velmora.log");
  }
  void TearDown() override {
    // The bounds are set through a free function, not per database, so a test's small values would
    // carry over into later tests if they were not reset here.
    budama_ayari_test(std::nullopt);
    gunluk_sifirla_test();
  }

  test::GeciciKlasor klasor_;
  test::MuhurOrtami muhur_{klasor_.yol()};
};

// Two databases get the same random work, one trimmed by the prescribed
// statement and one by the count; after every step their rows must be the
// same. Small bounds and few distinct times make trims, and ties at the
// border, happen all the time.
#ifndef VELMORA_BUDAMA_ADIMI
#define VELMORA_BUDAMA_ADIMI 50000
#endif

TEST_F(BudamaTest, SayarakBudamaBuyukSorguyleAyniSatirlariBirakir) {
  constexpr int ADIM = VELMORA_BUDAMA_ADIMI;
  // Five and eight rows against 40 possible keys keep both partitions near their bounds.
  constexpr std::int64_t OTURUM = 5, ORTAK = 8;
  struct Taraf {
    std::unique_ptr<Veritabani> vt, ikinci;  // two connections on one file
    bool basvuru;
  };
  Taraf taraflar[2] = {{ac(klasor_.yol() / "basvuru.db"), ac(klasor_.yol() / "basvuru.db"), true},
                       {ac(klasor_.yol() / "sayim.db"), ac(klasor_.yol() / "sayim.db"), false}};
  for (auto& t : taraflar) ASSERT_TRUE(t.vt && t.ikinci);

  // The seed is fixed, so a failing step number can be reproduced. All the dice of a step are
  // thrown before the loop over the two sides; a throw inside that loop would give them different
  // work.
  std::mt19937_64 rng(20261214);
  auto zar = [&](std::uint64_t n) { return static_cast<int>(rng() % n); };
  int budanan = 0;  // steps where a write trimmed its partition
  for (int adim = 0; adim < ADIM; ++adim) {
    const int islem = zar(100);
    const std::string anahtar = "/k" + std::to_string(zar(40));
    const bool ortak = zar(3) != 0;
    const std::int64_t zaman = zar(12);
    const int hedef = zar(3);  // a raw change's kind
    // Both values are taken before the write, because the tally at the end of the step asks
    // whether this write took a full partition over its bound.
    const std::int64_t once = satir_sayisi(*taraflar[1].vt, ortak ? 1 : 0);
    const bool yeni = !anahtar_var(*taraflar[1].vt, anahtar);
    for (auto& t : taraflar) {
      // Both sides run in one process and share this setting, so it has to be switched before each
      // side's turn.
      budama_ayari_test(BudamaAyari{OTURUM, ORTAK, t.basvuru});
      // Of 100 throws, 70 write on the first connection and 15 on the second, 3 clear the session
      // partition, 6 and 3 are raw changes on the first and second, and 3 write inside a
      // transaction.
      if (islem < 70) {
        onbellege_yaz(*t.vt, anahtar, ortak, kayit(zaman, adim));
      } else if (islem < 85) {
        onbellege_yaz(*t.ikinci, anahtar, ortak, kayit(zaman, adim));
      } else if (islem < 88) {
        oturum_onbellegini_temizle(islem % 2 ? *t.vt : *t.ikinci);
      } else if (islem < 94) {
        // Behind the store's back, on the connection that keeps the count.
        const std::string sql[] = {"DELETE FROM onbellek WHERE anahtar = '" + anahtar + "'",
                                   "UPDATE onbellek SET zaman = " + std::to_string(zaman) +
                                       ", parca = 1 - parca " + "WHERE anahtar = '" + anahtar + "'",
                                   "INSERT OR IGNORE INTO onbellek VALUES ('" + anahtar + "', " +
                                       std::to_string(hedef) + ", 200, 'ham', x'41', " +
                                       std::to_string(zaman) + ")"};
        // hedef picks one of the three: delete the key, move it to the opposite partition with a
        // new time, or insert it if it is not there.
        calistir(*t.vt, sql[hedef]);
      } else if (islem < 97) {
        // The same on the other connection.
        calistir(*t.ikinci, "INSERT OR IGNORE INTO onbellek VALUES ('" + anahtar + "x', " +
                                std::to_string(hedef) + ", 200, 'ham', x'41', " +
                                std::to_string(zaman) + ")");
      } else {
        // A write inside a caller's transaction, then rolled back or kept.
        calistir(*t.vt, "BEGIN");
        onbellege_yaz(*t.vt, anahtar, ortak, kayit(zaman, adim));
        calistir(*t.vt, hedef == 0 ? "ROLLBACK" : "COMMIT");
      }
    }
    ASSERT_EQ(icerik(*taraflar[0].vt), icerik(*taraflar[1].vt)) << "adım " << adim;
    // A new key in a partition exactly at its bound makes one row too many, so a trim must follow.
    // Writes into a partition that raw inserts had already overfilled are not counted, which makes
    // this a low estimate.
    if (islem < 85 && yeni && once == (ortak ? ORTAK : OTURUM)) ++budanan;
  }
  // Guards the test itself: with 50000 steps more than 10000 must have trimmed, or equal tables
  // would prove little.
  EXPECT_GT(budanan, ADIM / 5);
  EXPECT_TRUE(test::gunluk_satirlari(klasor_.yol() / "velmora.log").empty());
}

// One connection keeps its count across writes; what others do in between
// (another connection through the store, raw SQL on this one, another
// process) must show in its next trim. The shared partition holds /a1../a4
// (bound 4) written by this connection, then `degistir` runs, then this
// connection writes /yeni.
TEST_F(BudamaTest, BaskaBaglantiVeSureclerinDegisikligiSayimaYansir) {
  budama_ayari_test(BudamaAyari{3, 4, false});
  using Islev = std::function<void(Veritabani & bu, Veritabani & oteki, const fs::path& yol)>;
  auto surec = [](const std::string& sql) {
    // sql is captured by value because the returned function runs long after the outer call has
    // ended. It starts the sqlite3 command line program, which therefore has to be installed.
    return [sql](Veritabani&, Veritabani&, const fs::path& yol) {
      const auto r = test::komut_calistir({"sqlite3", test::ev_yolu(yol), sql});
      ASSERT_EQ(r.kod, 0) << r.hata_cikti;
    };
  };
  auto ham = [](Veritabani& vt, const std::string& sql) { calistir(vt, sql); };
  struct Durum {
    const char* ad;
    Islev degistir;
    std::vector<std::string> kalan;
  };
  // Each list follows from the bound of 4. With no change, /yeni is the fifth row and /a1, the
  // oldest, goes. After a raw delete of /a1 and /a2 only three rows remain and none may go; a
  // stale count would drop /a3. Three rows of time 1 from another process make eight, so those
  // three and /a1 go.
  const Durum durumlar[] = {
      {"değişiklik yok",
       [](Veritabani&, Veritabani&, const fs::path&) {},
       {"/a2", "/a3", "/a4", "/yeni"}},
      {"öteki bağlantı ham siler",
       [&](Veritabani&, Veritabani& o, const fs::path&) {
         ham(o, "DELETE FROM onbellek WHERE anahtar IN ('/a1', '/a2')");
       },
       {"/a3", "/a4", "/yeni"}},
      {"öteki bağlantı depo yoluyla yazar",
       [](Veritabani&, Veritabani& o, const fs::path&) {
         // These two writes trim /a1 and /a2 themselves, leaving /a3, /a4, /b1 and /b2. The later
         // /yeni then pushes out /a3.
         onbellege_yaz(o, "/b1", true, kayit(15, 0));
         onbellege_yaz(o, "/b2", true, kayit(16, 0));
       },
       {"/a4", "/b1", "/b2", "/yeni"}},
      {"bu bağlantı ham siler",
       [&](Veritabani& b, Veritabani&, const fs::path&) {
         ham(b, "DELETE FROM onbellek WHERE anahtar = '/a1'");
       },
       {"/a2", "/a3", "/a4", "/yeni"}},
      {"bu bağlantı oturum parçasını temizler",
       [](Veritabani& b, Veritabani&, const fs::path&) {
         onbellege_yaz(b, "/oturum", false, kayit(1, 0));
         oturum_onbellegini_temizle(b);
       },
       {"/a2", "/a3", "/a4", "/yeni"}},
      {"başka süreç eski satırlar ekler",
       surec("INSERT INTO onbellek VALUES ('/c1', 1, 200, 't', x'41', 1), "
             "('/c2', 1, 200, 't', x'41', 1), ('/c3', 1, 200, 't', x'41', 1)"),
       {"/a2", "/a3", "/a4", "/yeni"}},
      {"başka süreç parçayı boşaltır", surec("DELETE FROM onbellek WHERE parca = 1"), {"/yeni"}},
      {"başka süreç satırları öbür parçaya taşır",
       surec("UPDATE onbellek SET parca = 0 WHERE anahtar IN ('/a1', '/a2')"),
       {"/a3", "/a4", "/yeni"}},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    // A new folder for each row, so no database or count carries over from the one before.
    test::GeciciKlasor k;
    const fs::path yol = k.yol() / "velmora.db";
    auto bu = ac(yol);
    auto oteki = ac(yol);
    ASSERT_TRUE(bu && oteki);
    // Five writes with times 10 to 14 against a bound of 4: /a0 is already trimmed here, so this
    // connection has done a trim before the change comes.
    for (int i = 0; i <= 4; ++i) {
      onbellege_yaz(*bu, "/a" + std::to_string(i), true, kayit(10 + i, i));
    }
    ASSERT_EQ(anahtarlar(*bu, 1), (std::vector<std::string>{"/a1", "/a2", "/a3", "/a4"}));
    d.degistir(*bu, *oteki, yol);
    onbellege_yaz(*bu, "/yeni", true, kayit(20, 0));
    EXPECT_EQ(anahtarlar(*bu, 1), d.kalan);
  }
}

}  // namespace
}  // namespace velmora
