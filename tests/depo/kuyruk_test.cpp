#include "depo/kuyruk.h"

#include <gtest/gtest.h>

#include "ortak/muhur_ortami.h"
#include "ortak/veritabani_testi.h"

namespace velmora {
namespace {

KuyrukKaydi kayit(std::string kimlik, std::string govde = "{\"tutar\":40}") {
  KuyrukKaydi k;
  k.kimlik = std::move(kimlik);
  k.zaman = 1700000000123;
  k.yontem = "POST";
  k.yol = "/api/siparis?kasa=2";
  k.basliklar = {{"content-type", "application/json"},
                 {"x-ozel", "a:b;c"},
                 {"cookie", "tema=acik"},
                 {"idempotency-key", "anahtar-1"}};
  k.govde = std::move(govde);
  k.oturum = "oturum-degeri";
  k.sunucu = "https://kasa.example:8443";
  return k;
}

class KuyrukDeposu : public test::VeritabaniTesti {
 protected:
  void SetUp() override {
    test::VeritabaniTesti::SetUp();
    muhur_.emplace(klasor_.yol());
  }

  std::int64_t say(const std::string& sql) {
    return vt_->kilitle([&](sqlite3* db) -> std::int64_t {
      auto d = Deyim::hazirla(db, sql);
      if (!d || d.deger().adim() != SQLITE_ROW) return -1;
      return d.deger().sutun_tam(0);
    });
  }

  std::string ham(const std::string& sutun, const std::string& kimlik) {
    return vt_->kilitle([&](sqlite3* db) {
      auto d = Deyim::hazirla(db, "SELECT " + sutun + " FROM kuyruk WHERE kimlik = ?1");
      if (!d) return std::string();
      d.deger().bagla_metin(1, kimlik);
      if (d.deger().adim() != SQLITE_ROW) return std::string();
      return d.deger().sutun_metin(0);
    });
  }

  void calistir(const std::string& sql) {
    vt_->kilitle([&](sqlite3* db) {
      char* h = nullptr;
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &h), SQLITE_OK) << h;
    });
  }

  // Rows that only count: `n` rows whose bodies add up to `boyut` bytes.
  void doldur(int n, std::int64_t boyut) {
    calistir(
        "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " +
        std::to_string(n) +
        ") INSERT INTO kuyruk (kimlik, zaman, yontem, yol, basliklar, govde, oturum, boyut) "
        "SELECT 'dolgu-' || i, 0, 'POST', '/', x'', x'', x'', CASE WHEN i = 1 THEN " +
        std::to_string(boyut) + " ELSE 0 END FROM s");
  }

  // The reads, which must not fail here.
  std::optional<BekleyenKayit> en_eski() {
    auto s = en_eski_bekleyen(*vt_);
    EXPECT_TRUE(s) << s.hata().mesaj;
    return s ? std::move(s).deger() : std::nullopt;
  }
  std::int64_t bekleyen() {
    auto s = bekleyen_sayisi(*vt_);
    EXPECT_TRUE(s) << s.hata().mesaj;
    return s ? s.deger() : -1;
  }
  std::vector<ReddedilenKayit> reddedilen() {
    auto s = reddedilenler(*vt_);
    EXPECT_TRUE(s) << s.hata().mesaj;
    return s ? std::move(s).deger() : std::vector<ReddedilenKayit>{};
  }

  std::optional<test::MuhurOrtami> muhur_;
};

TEST_F(KuyrukDeposu, EklenenKayitMuhurluSaklanirVeAyniGeriOkunur) {
  ASSERT_TRUE(kuyruga_ekle(*vt_, kayit("k1")));
  // Headers, body and session are sealed on disk; the rest is plain.
  for (const char* sutun : {"basliklar", "govde", "oturum"}) {
    const std::string deger = ham(sutun, "k1");
    EXPECT_EQ(deger.substr(0, 4), "NVS1") << sutun;
  }
  EXPECT_EQ(ham("govde", "k1").find("tutar"), std::string::npos);
  EXPECT_EQ(ham("basliklar", "k1").find("anahtar-1"), std::string::npos);
  EXPECT_EQ(ham("oturum", "k1").find("oturum-degeri"), std::string::npos);
  EXPECT_EQ(ham("yol", "k1"), "/api/siparis?kasa=2");
  EXPECT_EQ(say("SELECT boyut FROM kuyruk"), 12);

  auto b = en_eski();
  ASSERT_TRUE(b && b->kayit);
  const KuyrukKaydi beklenen = kayit("k1");
  EXPECT_EQ(b->kimlik, "k1");
  EXPECT_EQ(b->kayit->zaman, beklenen.zaman);
  EXPECT_EQ(b->kayit->yontem, beklenen.yontem);
  EXPECT_EQ(b->kayit->yol, beklenen.yol);
  EXPECT_EQ(b->kayit->basliklar, beklenen.basliklar);
  EXPECT_EQ(b->kayit->govde, beklenen.govde);
  EXPECT_EQ(b->kayit->oturum, beklenen.oturum);
  EXPECT_EQ(b->kayit->sunucu, beklenen.sunucu);
  EXPECT_EQ(ham("sunucu", "k1"), "https://kasa.example:8443");
  EXPECT_EQ(bekleyen(), 1);
}

TEST_F(KuyrukDeposu, EnEskiOnceSilinenVeReddedilenSiradanCikar) {
  for (const char* k : {"a", "b", "c"}) ASSERT_TRUE(kuyruga_ekle(*vt_, kayit(k)));
  EXPECT_EQ(en_eski()->kimlik, "a");
  ASSERT_TRUE(bekleyeni_sil(*vt_, "a"));
  EXPECT_EQ(en_eski()->kimlik, "b");
  ASSERT_TRUE(reddet(*vt_, "b", 400, "geçersiz"));
  EXPECT_EQ(en_eski()->kimlik, "c");
  // A new entry goes behind the ones that wait, also after deletions.
  ASSERT_TRUE(kuyruga_ekle(*vt_, kayit("d")));
  EXPECT_EQ(en_eski()->kimlik, "c");
  EXPECT_EQ(bekleyen(), 2);
  ASSERT_TRUE(bekleyeni_sil(*vt_, "c"));
  ASSERT_TRUE(bekleyeni_sil(*vt_, "d"));
  EXPECT_FALSE(en_eski());
  EXPECT_EQ(bekleyen(), 0);
}

TEST_F(KuyrukDeposu, ReddedilenListedeKalirSilinenceyeDek) {
  ASSERT_TRUE(kuyruga_ekle(*vt_, kayit("r1")));
  ASSERT_TRUE(kuyruga_ekle(*vt_, kayit("r2")));
  ASSERT_TRUE(reddet(*vt_, "r2", 422, "stok yok"));
  ASSERT_TRUE(reddet(*vt_, "r1", 400, "fiyat eksik"));
  // Deleting a waiting entry as if it were rejected (and the reverse) does nothing.
  ASSERT_TRUE(kuyruga_ekle(*vt_, kayit("w")));
  EXPECT_EQ(reddedileni_sil(*vt_, "w").deger(), false);
  ASSERT_TRUE(bekleyeni_sil(*vt_, "r1"));
  // The answer is sealed on disk.
  EXPECT_EQ(ham("cevap", "r1").substr(0, 4), "NVS1");

  auto liste = reddedilen();
  ASSERT_EQ(liste.size(), 2u);
  EXPECT_EQ(liste[0].kimlik, "r1");  // arrival order, not rejection order
  EXPECT_EQ(liste[0].durum, 400);
  EXPECT_EQ(liste[0].govde, "fiyat eksik");
  EXPECT_EQ(liste[0].yontem, "POST");
  EXPECT_EQ(liste[0].yol, "/api/siparis?kasa=2");
  EXPECT_EQ(liste[0].zaman, 1700000000123);
  EXPECT_EQ(liste[1].kimlik, "r2");

  EXPECT_EQ(reddedileni_sil(*vt_, "r1").deger(), true);
  EXPECT_EQ(reddedileni_sil(*vt_, "r1").deger(), false);
  ASSERT_EQ(reddedilen().size(), 1u);
  EXPECT_EQ(bekleyen(), 1);
}

TEST_F(KuyrukDeposu, ReddedilenCevap4KiBdaKesilirHarfBolunmez) {
  struct Durum {
    std::string cevap;
    std::string beklenen;
  };
  const std::string a4095(4095, 'a');
  const std::vector<Durum> tablo = {
      {"kısa", "kısa"},
      {std::string(4096, 'x'), std::string(4096, 'x')},
      {std::string(5000, 'x'), std::string(4096, 'x')},
      // "ş" is two bytes: at 4095 + 2 the cut falls inside it.
      {a4095 + "ş" + "z", a4095},
      {a4095 + "b" + "ş", a4095 + "b"},
  };
  int i = 0;
  for (const auto& d : tablo) {
    const std::string k = "u" + std::to_string(i++);
    ASSERT_TRUE(kuyruga_ekle(*vt_, kayit(k)));
    ASSERT_TRUE(reddet(*vt_, k, 400, d.cevap));
  }
  const auto liste = reddedilen();
  ASSERT_EQ(liste.size(), tablo.size());
  for (std::size_t j = 0; j < tablo.size(); ++j) EXPECT_EQ(liste[j].govde, tablo[j].beklenen) << j;
}

TEST_F(KuyrukDeposu, DoluKuyrukYeniKaydiAlmazHicbirSeyAtilmaz) {
  doldur(999, 0);
  ASSERT_TRUE(kuyruga_ekle(*vt_, kayit("son")));
  auto s = kuyruga_ekle(*vt_, kayit("fazla"));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.hata().mesaj, "kuyruk dolu: 1000 kayıt");
  EXPECT_EQ(say("SELECT count(*) FROM kuyruk"), 1000);
  EXPECT_EQ(say("SELECT count(*) FROM kuyruk WHERE kimlik = 'fazla'"), 0);
  // Rejected entries count too: they wait for the page, not for the server.
  ASSERT_TRUE(reddet(*vt_, "son", 400, ""));
  EXPECT_FALSE(kuyruga_ekle(*vt_, kayit("fazla")));
  ASSERT_EQ(reddedileni_sil(*vt_, "son").deger(), true);
  EXPECT_TRUE(kuyruga_ekle(*vt_, kayit("fazla")));
}

TEST_F(KuyrukDeposu, GovdeSiniri32MiB) {
  const std::int64_t sinir = KUYRUK_GOVDE_SINIRI;
  doldur(1, sinir - 10);
  auto s = kuyruga_ekle(*vt_, kayit("11", std::string(11, 'x')));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.hata().mesaj, "kuyruk dolu: gövdeler 32 MiB sınırını aşar");
  EXPECT_TRUE(kuyruga_ekle(*vt_, kayit("10", std::string(10, 'x'))));
  EXPECT_EQ(say("SELECT sum(boyut) FROM kuyruk"), sinir);
}

TEST_F(KuyrukDeposu, TekGovdeSinirdenBuyukseMuhurlenmedenReddedilir) {
  auto s = kuyruga_ekle(*vt_, kayit("iri", std::string(KUYRUK_GOVDE_SINIRI + 1, 'x')));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.hata().mesaj, "kuyruk dolu: gövdeler 32 MiB sınırını aşar");
  EXPECT_EQ(say("SELECT count(*) FROM kuyruk"), 0);
}

TEST_F(KuyrukDeposu, MuhurlenemeyenKayitYazilmaz) {
  if (!muhur_->muhurlemeyi_boz()) GTEST_SKIP() << "the platform's sealing cannot be broken";
  auto s = kuyruga_ekle(*vt_, kayit("k"));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.hata().mesaj, "şifrelenemedi");
  EXPECT_EQ(say("SELECT count(*) FROM kuyruk"), 0);
}

TEST_F(KuyrukDeposu, YazilamayanVeritabanindaYarimKayitKalmazSenkronGeriDoner) {
  calistir("PRAGMA query_only=1");
  auto s = kuyruga_ekle(*vt_, kayit("k"));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.hata().mesaj.rfind("veritabanı: ", 0), 0u) << s.hata().mesaj;
  calistir("PRAGMA query_only=0");
  EXPECT_EQ(say("SELECT count(*) FROM kuyruk"), 0);
  // The connection is back to NORMAL (1) and out of any transaction.
  EXPECT_EQ(say("PRAGMA synchronous"), 1);
  EXPECT_TRUE(vt_->kilitle([](sqlite3* db) { return sqlite3_get_autocommit(db) != 0; }));
  ASSERT_TRUE(kuyruga_ekle(*vt_, kayit("k")));
  EXPECT_EQ(say("PRAGMA synchronous"), 1);
}

TEST_F(KuyrukDeposu, AcilamayanKayitBosGelirSirasiniKorur) {
  ASSERT_TRUE(kuyruga_ekle(*vt_, kayit("yabanci")));
  ASSERT_TRUE(kuyruga_ekle(*vt_, kayit("bizim")));
  // Another key file: the first row was sealed by someone else.
  calistir("UPDATE kuyruk SET govde = x'4E56533100' WHERE kimlik = 'yabanci'");
  auto b = en_eski();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->kimlik, "yabanci");
  EXPECT_FALSE(b->kayit);
  // A plain (unsealed) value is not ours either.
  calistir("UPDATE kuyruk SET govde = CAST('duz' AS BLOB) WHERE kimlik = 'yabanci'");
  EXPECT_FALSE(en_eski()->kayit);
}

TEST_F(KuyrukDeposu, OkunamayanTabloHataVerirBosSayilmaz) {
  // A read that fails must not look like an empty outbox: the replay would
  // take it for a pass that got through.
  ASSERT_TRUE(kuyruga_ekle(*vt_, kayit("k")));
  calistir("DROP TABLE kuyruk");
  const auto eski = en_eski_bekleyen(*vt_);
  ASSERT_FALSE(eski);
  EXPECT_EQ(eski.hata().mesaj.rfind("veritabanı: ", 0), 0u) << eski.hata().mesaj;
  EXPECT_FALSE(bekleyen_sayisi(*vt_));
  EXPECT_FALSE(reddedilenler(*vt_));
}

TEST_F(KuyrukDeposu, IkinciAcilistaTabloVeKayitlarKalir) {
  ASSERT_TRUE(kuyruga_ekle(*vt_, kayit("k")));
  vt_.reset();
  auto v = Veritabani::ac(klasor_.yol() / "velmora.db");
  ASSERT_TRUE(v) << v.hata().mesaj;
  vt_ = std::move(v).deger();
  EXPECT_EQ(bekleyen(), 1);
  // The fixed schema batch is untouched beside the new table.
  EXPECT_EQ(say("SELECT count(*) FROM sqlite_schema WHERE name IN "
                "('ayar', 'onbellek', 'onbellek_zaman', 'kuyruk')"),
            4);
}

// A table written by a version that kept no server gets the column when the
// database opens; its rows read back without a server, and new rows keep one.
TEST_F(KuyrukDeposu, EskiTabloSunucuSutununuAlirKayitlariKalir) {
  ASSERT_TRUE(kuyruga_ekle(*vt_, kayit("eski")));
  // The table as the earlier version created it, with its row.
  calistir(
      "CREATE TABLE eski (sira INTEGER PRIMARY KEY, kimlik TEXT NOT NULL UNIQUE, zaman INTEGER "
      "NOT NULL, yontem TEXT NOT NULL, yol TEXT NOT NULL, basliklar BLOB NOT NULL, govde BLOB NOT "
      "NULL, oturum BLOB NOT NULL, boyut INTEGER NOT NULL, durum INTEGER, cevap BLOB); "
      "INSERT INTO eski SELECT sira, kimlik, zaman, yontem, yol, basliklar, govde, oturum, boyut, "
      "durum, cevap FROM kuyruk; DROP TABLE kuyruk; ALTER TABLE eski RENAME TO kuyruk");
  EXPECT_EQ(say("SELECT count(*) FROM pragma_table_info('kuyruk') WHERE name = 'sunucu'"), 0);
  vt_.reset();
  for (int acilis = 0; acilis < 2; ++acilis) {  // the second opening changes nothing
    auto v = Veritabani::ac(klasor_.yol() / "velmora.db");
    ASSERT_TRUE(v) << v.hata().mesaj;
    vt_ = std::move(v).deger();
    EXPECT_EQ(say("SELECT count(*) FROM pragma_table_info('kuyruk') WHERE name = 'sunucu'"), 1);
    if (acilis == 0) vt_.reset();
  }
  ASSERT_TRUE(kuyruga_ekle(*vt_, kayit("yeni")));
  auto b = en_eski();
  ASSERT_TRUE(b && b->kayit);
  EXPECT_EQ(b->kimlik, "eski");
  EXPECT_EQ(b->kayit->sunucu, "");
  ASSERT_TRUE(bekleyeni_sil(*vt_, "eski"));
  b = en_eski();
  ASSERT_TRUE(b && b->kayit);
  EXPECT_EQ(b->kayit->sunucu, "https://kasa.example:8443");
}

TEST(KuyrukBasliklari, KodlaCozTablosu) {
  const std::vector<std::vector<Baslik>> gidis_donus = {
      {},
      {{"a", ""}},
      {{"x-iki-nokta", "1:2:3"}, {"x-bos", ""}, {"x-tekrar", "1"}, {"x-tekrar", "2"}},
      {{"x-ikili", std::string("\0\xff\r\n", 4)}},
  };
  for (const auto& b : gidis_donus) EXPECT_EQ(basliklari_coz(basliklari_kodla(b)), b);

  const std::vector<std::string> bozuk = {
      "1:a",          // a name without a value
      "2:a",          // shorter than it says
      ":a0:",         // no length
      "x:a0:",        // not a number
      "-1:a0:",       // a sign
      "1a0:",         // no colon after the length
      "99999999999:", // a length longer than ten digits
      "1:a0",         // the value's length without its colon
  };
  for (const auto& m : bozuk) EXPECT_FALSE(basliklari_coz(m)) << m;
}

}  // namespace
}  // namespace velmora
