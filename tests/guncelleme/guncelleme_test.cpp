/*
 * Exercises the update check and the installation through requests under /__masaustu/guncelleme,
 * with a local sample server answering as the feed. A test sets the feed's answer with sun or
 * besleme_ayarla, posts to denetle so that a version is found, then posts to kur to install it.
 * Outcomes are read from the JSON state, the log lines and the request counts of sunucu_. The
 * installation goes on after kur has answered 202, so a test that looks at its result must first
 * wait with kurulum_bitsin.
 */
#include "guncelleme/guncelleme.h"

#include "guncelleme/duzenek.h"
#include "ortak/ornek_sunucu.h"
#include "ortak/tls_ortami.h"

namespace velmora {
namespace {

using nlohmann::json;
using test::GidenCevap;
using test::KURULAMADI;
using test::YENI;

using GuncellemeTest = test::GuncellemeDuzenegi;

TEST_F(GuncellemeTest, IlkDurumVeBaslangictaKurulacakYok) {
  auto y = uc("GET", "/__masaustu/guncelleme");
  ASSERT_TRUE(y);
  EXPECT_EQ(y->durum, 200);
  // Compared as text, so the key order and the explicit nulls are checked too.
  EXPECT_EQ(
      y->govde,
      R"({"hata":null,"kuruluyor":false,"magaza":false,"mevcut":"0.5.0","notlar":null,"yeni":null})");
  EXPECT_EQ(y->basliklar, (std::vector<Baslik>{{"content-type", "application/json"},
                                               {"cache-control", "no-store"}}));
  auto k = uc("POST", "/__masaustu/guncelleme/kur");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->durum, 404);
  EXPECT_EQ(k->govde, R"({"error":"Kurulacak güncelleme yok."})");
}

// The feed answers that count as a successful check; only a version above the running 0.5.0 fills
// yeni and notlar.
TEST_F(GuncellemeTest, BeslemeCevaplari) {
  const struct {
    const char* ad;
    std::function<void()> hazirla;
    json yeni, notlar;
  } durumlar[] = {
      {"204",
       [&] {
         besleme_ayarla(GidenCevap{204, {}, {}});
       },
       nullptr, nullptr},
      {"esit surum",
       [&] {
         // No url or signature here, yet no error is expected: a version that is not newer needs
         // neither, while a newer one without them fails the check.
         besleme_ayarla(GidenCevap{200, R"({"version":"0.5.0"})", {}});
       },
       nullptr, nullptr},
      {"yuksek surum", [&] { sun("0.6.0", YENI, "Hızlı kasa"); }, "0.6.0", "Hızlı kasa"},
  };
  for (const auto& d : durumlar) {
    // Keeps one row's result from showing in the next. The server's request list survives it, as
    // the three requests counted below show.
    guncelleme_sifirla_test();
    d.hazirla();
    const json j = durum_json("POST", "/__masaustu/guncelleme/denetle");
    EXPECT_EQ(j["yeni"], d.yeni) << d.ad;
    EXPECT_EQ(j["notlar"], d.notlar) << d.ad;
    EXPECT_EQ(j["hata"], nullptr) << d.ad;
    EXPECT_EQ(j["kuruluyor"], false) << d.ad;
  }
  const auto istekler = sunucu_.istekler();
  ASSERT_EQ(istekler.size(), 3u);
  for (const auto& i : istekler) {
    EXPECT_EQ(i.yontem, "GET");
    EXPECT_EQ(i.hedef, "/api/indir/guncelleme?surum=0.5.0");
    EXPECT_EQ(i.baslik("accept"), "application/json");
    EXPECT_EQ(i.baslik("user-agent"), "velmora-guncelleyici/0.5.0");
  }
  EXPECT_TRUE(gunluk().empty());
}

// A failed check must leave the known state as it was and add one log line.
TEST_F(GuncellemeTest, BasarisizDenetimYalnizGunlugeYazar) {
  const std::pair<GidenCevap, std::string> durumlar[] = {
      {{200, R"({"version":"0.7.0","signature":"S"})", {}},
       "the `url` field was not set on the updater response"},
      {{200, R"({"version":"0.7.0","url":"http://127.0.0.1:1/x"})", {}},
       "the `signature` field was not set on the updater response"},
      {{500, "hata", {}}, "the update feed answered with status: 500"},
      {{404, "", {}}, "the update feed answered with status: 404"},
      {{200, "<html>", {}}, "the updater response is not a JSON object"},
  };
  // A version is found first; with an empty state, a failure that wrongly erased the result would
  // go unnoticed.
  sun("0.6.0", YENI, "notlar");
  const json once = durum_json("POST", "/__masaustu/guncelleme/denetle");
  ASSERT_EQ(once["yeni"], "0.6.0");
  std::size_t satir = 0;
  for (const auto& [cevap, mesaj] : durumlar) {
    besleme_ayarla(cevap);
    EXPECT_EQ(durum_json("POST", "/__masaustu/guncelleme/denetle"), once) << mesaj;
    const auto g = gunluk();
    // The log is never emptied between rows, so its size must go 1, 2, 3, 4, 5.
    ASSERT_EQ(g.size(), ++satir);
    EXPECT_EQ(g.back(), "güncelleme denetlenemedi: " + mesaj);
  }
}

TEST_F(GuncellemeTest, BeslemeyeUlasilamazsaYalnizGunlugeYazar) {
  bileseni_kur(imzaci_.acik_anahtar(), "http://127.0.0.1:1/api/indir/guncelleme");
  const json j = durum_json("POST", "/__masaustu/guncelleme/denetle");
  EXPECT_EQ(j["yeni"], nullptr);
  const auto g = gunluk();
  ASSERT_EQ(g.size(), 1u);
  // rfind with position 0 is a prefix test; the rest of the message is left open.
  EXPECT_EQ(g[0].rfind("güncelleme denetlenemedi: the request to http://127.0.0.1:1/", 0), 0u)
      << g[0];
}

TEST_F(GuncellemeTest, TlsSertifikasiDogrulanir) {
  test::OrnekSunucu tls(true);
  const std::string uc_nokta = tls.tls_adres() + "/test/yanit?durum=204&surum={{current_version}}";
  // Doubles as the expected number of log lines: 1 when the untrusted attempt below runs and
  // fails, 0 when it is skipped.
  const std::size_t reddedilen = test::tls_sistem_dogrular() ? 1 : 0;
  if (reddedilen) {
    bileseni_kur(imzaci_.acik_anahtar(), uc_nokta);
    durum_json("POST", "/__masaustu/guncelleme/denetle");
    auto g = gunluk();
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].rfind("güncelleme denetlenemedi: the request to " + tls.tls_adres(), 0), 0u)
        << g[0];
  }

  // Trusting the test CA, the same feed answers: 204, no update, no log line.
  bileseni_kur(imzaci_.acik_anahtar(), uc_nokta, tls.ca_dosyasi());
  EXPECT_EQ(durum_json("POST", "/__masaustu/guncelleme/denetle")["yeni"], nullptr);
  // An unchanged count shows that the second, trusted check logged nothing.
  EXPECT_EQ(gunluk().size(), reddedilen);
}

TEST_F(GuncellemeTest, GuncelleyiciAlinamazsaBeslemeyeSorulmaz) {
  // The setups are lambdas so that each takes effect in its own turn, just before its check.
  const std::pair<std::function<void()>, std::string> durumlar[] = {
      {[&] { bileseni_kur("bozuk anahtar"); }, "the update public key is not readable"},
      {[&] { bileseni_kur(test::base64("untrusted comment: k\nRWQ\n")); },
       "the update public key is not readable"},
      {[&] { uyg_->guncelleyici.reset(); }, "no updater is registered"},
  };
  // A newer version is on offer, so a null yeni can only come from the check stopping early; the
  // zero feed count at the end confirms it.
  sun("0.6.0", YENI);
  for (const auto& [hazirla, mesaj] : durumlar) {
    hazirla();
    EXPECT_EQ(durum_json("POST", "/__masaustu/guncelleme/denetle")["yeni"], nullptr);
    EXPECT_EQ(gunluk().back(), "güncelleme denetlenemedi: " + mesaj);
  }
  EXPECT_EQ(sunucu_.sayi(test::BESLEME_YOLU), 0);
}

// An installation error outlives a check that finds nothing and goes away once a check finds an
// update.
TEST_F(GuncellemeTest, BulunanGuncellemeEskiHatayiSiler) {
  sun("0.6.0", YENI);
  // Emptied after the offer is made: the check still finds 0.6.0, but its installation then fails.
  dosyalar_.clear();
  durum_json("POST", "/__masaustu/guncelleme/denetle");
  ASSERT_EQ(uc("POST", "/__masaustu/guncelleme/kur")->durum, 202);
  ASSERT_TRUE(kurulum_bitsin());
  ASSERT_EQ(durum_json()["hata"], KURULAMADI);
  besleme_ayarla(GidenCevap{204, {}, {}});
  EXPECT_EQ(durum_json("POST", "/__masaustu/guncelleme/denetle")["hata"], KURULAMADI);
  sun("0.6.1", YENI);
  EXPECT_EQ(durum_json("POST", "/__masaustu/guncelleme/denetle")["hata"], nullptr);
}

TEST_F(GuncellemeTest, AyniAndaIkiKurIstegindenBiriBaslar) {
  sun("0.6.0", YENI);
  durum_json("POST", "/__masaustu/guncelleme/denetle");
  // Holds the winning installation open. Otherwise it could end before the other request arrives,
  // and that one would not meet a running installation.
  kapiyi_kapat();
  auto a = std::async(std::launch::async, [&] { return uc("POST", "/__masaustu/guncelleme/kur"); });
  auto b = std::async(std::launch::async, [&] { return uc("POST", "/__masaustu/guncelleme/kur"); });
  auto ya = a.get(), yb = b.get();
  ASSERT_TRUE(ya && yb);
  std::vector<int> durumlar{ya->durum, yb->durum};
  // Either thread may win, so the codes are sorted: 409 and 202 also compare as 202, 409.
  std::sort(durumlar.begin(), durumlar.end());
  EXPECT_EQ(durumlar, (std::vector<int>{202, 409}));
  EXPECT_EQ((ya->durum == 409 ? ya : yb)->govde, R"({"error":"Güncelleme zaten kuruluyor."})");
  // Must come before the wait, since the held installation cannot finish until then.
  kapiyi_ac();
  ASSERT_TRUE(kurulum_bitsin());
  EXPECT_EQ(sunucu_.sayi("/indir/0.6.0"), 1);
  EXPECT_EQ(gunluk().front(), "güncelleme kuruluyor: 0.5.0 → 0.6.0");
}

TEST_F(GuncellemeTest, KurulumSirasindaDenetimHicbirSeyDegistirmez) {
  sun("0.6.0", YENI, "eski notlar");
  durum_json("POST", "/__masaustu/guncelleme/denetle");
  kapiyi_kapat();
  ASSERT_EQ(uc("POST", "/__masaustu/guncelleme/kur")->durum, 202);
  // The 202 only says that the installation was accepted; waiting for the download request makes
  // sure it is under way before the offer changes.
  ASSERT_TRUE(bekle_ki([&] { return sunucu_.sayi("/indir/0.6.0") == 1; }));
  sun("0.7.0", YENI, "yeni notlar");
  const json j = durum_json("POST", "/__masaustu/guncelleme/denetle");
  EXPECT_EQ(j["kuruluyor"], true);
  EXPECT_EQ(j["yeni"], "0.6.0");
  EXPECT_EQ(j["notlar"], "eski notlar");
  // Still the one request from before the installation: the second check answered from the state
  // without asking the feed.
  EXPECT_EQ(sunucu_.sayi(test::BESLEME_YOLU), 1);
  EXPECT_EQ(uc("POST", "/__masaustu/guncelleme/kur")->durum, 409);
}

TEST_F(GuncellemeTest, UcNoktasiEslesmeleri) {
  ASSERT_EQ(uc("POST", "/__masaustu/guncelleme/kur")->durum, 404);
  sun("0.6.0", YENI);
  kapiyi_kapat();  // the installation started last stays running

  // A POST checks on any path that begins with denetle, but installs only on exactly kur, so a
  // trailing slash gives just the state. denetler marks the rows that ask the feed.
  const struct {
    const char* yontem;
    const char* yol;
    int durum;
    bool denetler;
  } durumlar[] = {
      {"GET", "/__masaustu/guncelleme", 200, false},
      {"POST", "/__masaustu/guncelleme?x=1", 200, false},
      {"GET", "/__masaustu/guncelleme/denetle", 200, false},
      {"POST", "/__masaustu/guncelleme/denetle", 200, true},
      {"POST", "/__masaustu/guncelleme/denetle?x=1", 200, true},
      {"POST", "/__masaustu/guncelleme/denetle/simdi", 200, true},
      {"POST", "/__masaustu/guncelleme/denetlex", 200, true},
      {"GET", "/__masaustu/guncelleme/kur", 200, false},
      {"PUT", "/__masaustu/guncelleme/kur", 200, false},
      {"POST", "/__masaustu/guncelleme/kur/", 200, false},
      {"DELETE", "/__masaustu/guncellemeler", 200, false},
      // The query is not part of the path: this one installs (last, as it
      // leaves the installation running).
      {"POST", "/__masaustu/guncelleme/kur?x=1", 202, false},
  };
  // A running total: the four checking rows raise it to 4, and the state-only rows must leave it
  // unchanged. Those checks also find the 0.6.0 that the last row installs.
  int denetim = 0;
  for (const auto& d : durumlar) {
    auto y = uc(d.yontem, d.yol);
    ASSERT_TRUE(y) << d.yol;
    EXPECT_EQ(y->durum, d.durum) << d.yontem << " " << d.yol;
    // The installing row stops here, because the checks below expect no running installation.
    if (d.durum != 200) continue;
    EXPECT_EQ(json::parse(y->govde)["kuruluyor"], false) << d.yol;
    if (d.denetler) ++denetim;
    EXPECT_EQ(sunucu_.sayi(test::BESLEME_YOLU), denetim) << d.yontem << " " << d.yol;
  }
}

}  // namespace
}  // namespace velmora
