// The outbox end to end through the scheme handler, against the sample
// server: it is stopped to take the server away and started again on the
// same port with the same data file, as a shop's server comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "depo/kuyruk.h"
#include "ortak/bekle.h"
#include "ortak/geri_dongu.h"
#include "ortak/ornek_sunucu.h"
#include "ortak/vekil_ortami.h"
#include "temel/metin.h"
#include "vekil/istek_yolu.h"
#include "vekil/kuyruk_gonderici.h"
#include "vekil/sayfa_kanali.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Lowercase only: the third group starts with 4 (the version) and the fourth with 8, 9, a or b
// (the variant).
const std::regex UUID4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// Each test starts with no server and no sender running. It chooses when sunucuyu_ac() and
// gondericiyi_baslat() happen, and that order decides whether a sale is answered, queued or
// replayed.
class Kuyruk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The port comes first because sunucu() builds the handler's address from it.
    port_ = test::bos_port();
    o_ = std::make_unique<test::VekilOrtami>(sunucu());
    // Set before a sender can start, so that the scripts meant for the windows reach the test
    // shell, which records them.
    o_->uyg().sayfalar = std::make_shared<SayfaKanali>(o_->kabuk(), true);
  }
  // Left to themselves the members would be destroyed in reverse order of declaration, server
  // first. The explicit resets take the environment down while the server can still answer it.
  void TearDown() override {
    o_.reset();
    sunucu_.reset();
  }

  std::string sunucu() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void sunucuyu_ac() {
    // The old server must be gone before the new one is built: make_unique runs before the
    // assignment would destroy the old one, and both need the same port. The data file carries
    // sessions and records over the restart.
    sunucu_.reset();
    sunucu_ = std::make_unique<test::OrnekSunucu>(
        false, std::vector<std::string>{"--port", std::to_string(port_), "--veri",
                                        test::ev_yolu(o_->klasor() / "sunucu.json")});
  }
  void sunucuyu_kapat() { sunucu_.reset(); }
  void gondericiyi_baslat(KuyrukAyari ayar = {}) { kuyrugu_baslat(o_->paylasilan(), ayar); }

  // The queue marker always goes first and the test's own headers follow it, so with no server
  // running this call gives a queued sale.
  Yanit sat(const std::string& yol, std::string govde, std::vector<Baslik> ek = {},
            std::string yontem = "POST") {
    std::vector<Baslik> b = {{"x-velmora-kuyruk", "1"}};
    b.insert(b.end(), ek.begin(), ek.end());
    return o_->iste(Istek{std::move(yontem), "velmora://localhost" + yol, b, std::move(govde)});
  }
  // Returns void because ASSERT_EQ needs it; a failure leaves only this helper, and the calling
  // test goes on.
  void giris(const std::string& ad) {
    auto y = o_->iste(Istek{"POST",
                            "velmora://localhost/login",
                            {{"content-type", "application/x-www-form-urlencoded"}},
                            "kullanici=" + ad + "&sifre=1"});
    ASSERT_EQ(y.durum, 302) << y.govde;
  }
  json kuyruk() { return json::parse(o_->get("/__masaustu/kuyruk").govde); }
  // Goes through the scheme handler, not straight to the server. Its answer therefore counts as a
  // sign that the server is back and can wake the replay, which some tests rely on.
  json sunucudan(const std::string& yol) {
    auto y = o_->get(yol);
    EXPECT_EQ(y.durum, 200) << yol << " " << y.govde;
    return json::parse(y.govde);
  }
  // The path becomes a query value, so it is percent-encoded. Records whose path goes on with a
  // query string match too.
  json kayitlar(const std::string& on) {
    return sunucudan("/test/kayitlar?on=" + yuzde_kodla(on));
  }
  // Only asks for a pass; the answer does not say that the pass is over, so callers wait for its
  // effect afterwards.
  void gonder() {
    auto y = o_->iste(Istek{"POST", "velmora://localhost/__masaustu/kuyruk/gonder", {}, {}});
    ASSERT_EQ(y.durum, 200);
    EXPECT_EQ(y.govde, "{\"ok\":true}");
  }
  // Empty means nothing is waiting. Rejected entries are not counted, so this also holds while the
  // rejected list has entries.
  bool bosalir() {
    return test::bekle([&] { return kuyruk()["bekleyen"] == 0; });
  }
  std::string kimlik(const Yanit& y) { return json::parse(y.govde)["id"].get<std::string>(); }
  // Reads the table itself, past the handler. A failed query gives -1, which no expected count
  // equals, so it cannot pass for an empty table.
  std::int64_t satir_sayisi() {
    return o_->vt().kilitle([](sqlite3* db) -> std::int64_t {
      auto d = Deyim::hazirla(db, "SELECT count(*) FROM kuyruk");
      return d && d.deger().adim() == SQLITE_ROW ? d.deger().sutun_tam(0) : -1;
    });
  }

  // Stays the same over server restarts, because the handler got its address once, in SetUp.
  int port_ = 0;
  std::unique_ptr<test::VekilOrtami> o_;
  std::unique_ptr<test::OrnekSunucu> sunucu_;
};

TEST_F(Kuyruk, SunucuYokkenKuyrugaAlinirDonunceSirasiylaAyniHaliyleGider) {
  gondericiyi_baslat();
  sunucuyu_ac();
  giris("ayse");
  // Copied while signed in; the replayed requests must carry exactly this session later.
  const std::string oturum = *o_->oturum();
  sunucuyu_kapat();

  // A braced list is evaluated left to right, so the sales are queued as n=1, 2, 3. They differ in
  // method, body, key and cookie to show what is kept and what is added.
  const std::vector<Yanit> yanitlar = {
      sat("/test/kaydet/sira?n=1", "bir", {{"content-type", "text/plain"}, {"x-ozel", "1"}}),
      sat("/test/kaydet/sira?n=2", "iki", {{"idempotency-key", "sayfanin-anahtari"}}, "PUT"),
      sat("/test/kaydet/sira?n=3", "", {{"cookie", "tema=acik"}}, "DELETE"),
  };
  std::vector<std::string> kimlikler;
  for (const auto& y : yanitlar) {
    ASSERT_EQ(y.durum, 202) << y.govde;
    const std::string id = kimlik(y);
    EXPECT_TRUE(std::regex_match(id, UUID4)) << id;
    EXPECT_EQ(y.govde, "{\"id\":\"" + id + "\",\"kuyrukta\":true}");
    EXPECT_EQ(y.basliklar, (std::vector<Baslik>{{"content-type", "application/json"},
                                                {"cache-control", "no-store"},
                                                {"x-velmora-kuyruk", id}}));
    kimlikler.push_back(id);
  }
  EXPECT_FALSE(o_->uyg().cevrimici.load());
  auto k = kuyruk();
  EXPECT_EQ(k["bekleyen"], 3);
  EXPECT_EQ(k["reddedilen"], json::array());

  sunucuyu_ac();
  gonder();
  ASSERT_TRUE(bosalir());
  EXPECT_TRUE(o_->uyg().cevrimici.load());

  const json alinan = kayitlar("/test/kaydet/sira");
  ASSERT_EQ(alinan.size(), 3u) << alinan.dump();
  const std::vector<std::string> yontemler = {"POST", "PUT", "DELETE"};
  const std::vector<std::string> govdeler = {"bir", "iki", ""};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& a = alinan[i];
    EXPECT_EQ(a["yol"], "/test/kaydet/sira?n=" + std::to_string(i + 1));
    EXPECT_EQ(a["yontem"], yontemler[i]);
    EXPECT_EQ(a["govde"], govdeler[i]);
    std::vector<Baslik> b;
    for (const auto& p : a["basliklar"]) b.emplace_back(p[0], p[1]);
    // The marker is between the page and the program; the server must not see it.
    EXPECT_FALSE(test::baslik_degeri(b, "x-velmora-kuyruk")) << i;
    EXPECT_EQ(test::baslik_degeri(b, "origin"), sunucu());
    EXPECT_EQ(test::baslik_degeri(b, "user-agent"), "VelmoraMasaustu/0.5.0");
    // A key set by the page is kept, and a sale without one gets a UUID. A missing header becomes
    // an empty string, which fails the match below.
    const std::string anahtar = test::baslik_degeri(b, "idempotency-key").value_or("");
    if (i == 1) {
      EXPECT_EQ(anahtar, "sayfanin-anahtari");
    } else {
      EXPECT_TRUE(std::regex_match(anahtar, UUID4)) << anahtar;
    }
    const std::string cerez = test::baslik_degeri(b, "cookie").value_or("");
    // The session comes first and the page's own cookie after it: the third sale sends
    // "is_takibi_session=<session>; tema=acik", the other two the session alone.
    EXPECT_EQ(cerez, std::string("is_takibi_session=") + oturum + (i == 2 ? "; tema=acik" : ""));
    if (i == 0) {
      EXPECT_EQ(test::baslik_degeri(b, "content-type"), "text/plain");
      EXPECT_EQ(test::baslik_degeri(b, "x-ozel"), "1");
    }
  }

  // Every window heard of each entry and of both changes of the flag; new
  // documents start with the flag as it is now.
  const auto betikler = o_->kabuk().betikler();
  // Looks only for presence; the order of the scripts is not checked.
  auto var = [&](const std::string& s) {
    return std::find(betikler.begin(), betikler.end(), s) != betikler.end();
  };
  for (std::size_t i = 0; i < 3; ++i) {
    // The last argument is the number waiting after the change: 1, 2, 3 while the sales are
    // queued, then 2, 1, 0 as they are sent.
    EXPECT_TRUE(var(kuyruk_betigi(kimlikler[i], "kuyrukta", static_cast<std::int64_t>(i + 1))));
    EXPECT_TRUE(var(kuyruk_betigi(kimlikler[i], "gonderildi", static_cast<std::int64_t>(2 - i))));
  }
  EXPECT_TRUE(var(baglanti_betigi(false)));
  EXPECT_TRUE(var(baglanti_betigi(true)));
  EXPECT_EQ(o_->kabuk().son_belge_betigi(), baglanti_belge_betigi(true));
  k = kuyruk();
  EXPECT_EQ(k["sonHata"], nullptr);
  EXPECT_TRUE(k["sonDeneme"].is_number_integer());
}

TEST_F(Kuyruk, KayitKendiOturumuylaGiderTekrarinCereziOturumuDegistirmez) {
  gondericiyi_baslat();
  sunucuyu_ac();
  giris("ayse");
  sunucuyu_kapat();
  ASSERT_EQ(sat("/api/siparis", "{\"tutar\":40}", {{"content-type", "application/json"}}).durum,
            202);
  // When replayed, this request makes the server answer with a cookie that names another session.
  // The value holds spaces, semicolons and slashes, hence the encoding.
  ASSERT_EQ(sat("/test/kaydet/cerez?cerez=" +
                    yuzde_kodla("is_takibi_session=baskasi; Path=/; HttpOnly"),
                "x")
                .durum,
            202);

  // Another cashier signs in once the server is back; that answer after the
  // failure also wakes the replay.
  sunucuyu_ac();
  giris("mehmet");
  const std::string mehmet = *o_->oturum();
  ASSERT_TRUE(bosalir());

  const json s = sunucudan("/test/siparisler");
  ASSERT_EQ(s.size(), 1u) << s.dump();
  // The order was queued under ayse and must be booked to her, although mehmet is signed in when
  // it is sent.
  EXPECT_EQ(s[0]["kullanici"], "ayse");
  EXPECT_EQ(s[0]["tutar"], 40);
  // The cookie in the replayed answer must not sign the present cashier out.
  EXPECT_EQ(o_->oturum(), mehmet);
  EXPECT_EQ(kayitlar("/test/kaydet/cerez").size(), 1u);
}

TEST_F(Kuyruk, IlkDenemesiSunucuyaUlasanSatisBirKezSayilir) {
  gondericiyi_baslat();
  sunucuyu_ac();
  giris("ayse");
  // The server saves the order, then the connection breaks before the answer
  // (also for a resend of the same key on a fresh connection).
  sunucudan("/test/siparis-kes?kez=1");
  auto y = sat("/api/siparis", "{\"tutar\":25}", {{"content-type", "application/json"}});
  // The program saw no answer, so it cannot know that the order was saved; it queues it all the
  // same.
  ASSERT_EQ(y.durum, 202) << y.govde;
  // This answer comes after the failure and wakes the replay.
  sunucudan("/test/siparis-kes?kez=0");
  ASSERT_TRUE(bosalir());
  const json s = sunucudan("/test/siparisler");
  // The server got the order more than once but under one idempotency key, so it counts one sale.
  // A new key for the replay would make it two.
  ASSERT_EQ(s.size(), 1u) << s.dump();
  EXPECT_EQ(s[0]["tutar"], 25);
  EXPECT_EQ(kuyruk()["reddedilen"], json::array());
}

TEST_F(Kuyruk, Reddedilen4xxListedeKalirSilinenceyeDekYenidenDenenmez) {
  gondericiyi_baslat();
  // The query tells the sample server what to answer: status 400 with the body "stok yok".
  const std::string red_yolu = "/test/kaydet/red?durum=400&govde=stok%20yok";
  const std::string red_kimligi = kimlik(sat(red_yolu, "a"));
  ASSERT_EQ(sat("/test/kaydet/red?n=2", "b").durum, 202);
  sunucuyu_ac();
  gonder();
  ASSERT_TRUE(bosalir());

  auto k = kuyruk();
  ASSERT_EQ(k["reddedilen"].size(), 1u) << k.dump();
  const auto& r = k["reddedilen"][0];
  EXPECT_EQ(r["id"], red_kimligi);
  EXPECT_EQ(r["durum"], 400);
  EXPECT_EQ(r["govde"], "stok yok");
  EXPECT_EQ(r["yontem"], "POST");
  EXPECT_EQ(r["yol"], red_yolu);
  // The time is in milliseconds; a value in seconds would be far below this bound.
  EXPECT_GT(r["zaman"].get<std::int64_t>(), 1600000000000);
  // A rejection is the server's final answer for one entry, not a failure of the pass, so no error
  // is kept.
  EXPECT_EQ(k["sonHata"], nullptr);
  EXPECT_TRUE(k["sonDeneme"].is_number_integer());
  // The rejected one did not stop the pass; the one after it went.
  EXPECT_EQ(kayitlar("/test/kaydet/red").size(), 2u);

  gonder();
  // Nothing should happen here, so there is no condition to wait for; the pause gives a wrong
  // resend time to show up.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(kayitlar("/test/kaydet/red").size(), 2u);
  EXPECT_EQ(kuyruk()["reddedilen"].size(), 1u);

  const std::string sil = "velmora://localhost/__masaustu/kuyruk/reddedilen/" + red_kimligi;
  auto y = o_->iste(Istek{"DELETE", sil, {}, {}});
  EXPECT_EQ(y.durum, 200);
  EXPECT_EQ(y.govde, "{\"ok\":true}");
  EXPECT_EQ(kuyruk()["reddedilen"], json::array());
  // The same deletion again finds nothing and says so with 404.
  y = o_->iste(Istek{"DELETE", sil, {}, {}});
  EXPECT_EQ(y.durum, 404);
  EXPECT_EQ(y.govde, "{\"error\":\"Reddedilen kayıt bulunamadı.\"}");
  EXPECT_EQ(satir_sayisi(), 0);
}

TEST_F(Kuyruk, GeciciHatalarGecisiDurdururSiraKorunur) {
  gondericiyi_baslat();
  const std::string a = kimlik(sat("/test/kaydet/gecici?n=a", "a"));
  const std::string b = kimlik(sat("/test/kaydet/gecici?n=b", "b"));
  sunucuyu_ac();
  // Counts the requests the server has received. Each round adds one, the failed try of the oldest
  // entry, so it ends at 4.
  std::size_t gelen = 0;
  for (int durum : {503, 500, 408, 429}) {
    // The first setting's answer is the first after the failure: it wakes
    // the replay by itself. Later ones need the page's request.
    sunucudan("/test/kaydet-ayari?kez=1&durum=" + std::to_string(durum));
    if (gelen > 0) gonder();
    const std::string beklenen = "sunucu " + std::to_string(durum) + " yanıtı verdi";
    // Each round has its own status and so its own text; an error left from the round before
    // cannot satisfy the wait.
    ASSERT_TRUE(test::bekle([&] { return kuyruk()["sonHata"] == beklenen; })) << durum;
    // Only the oldest was tried; nothing was dropped or reordered.
    const json k = kayitlar("/test/kaydet/gecici");
    ASSERT_EQ(k.size(), ++gelen) << durum;
    EXPECT_EQ(k.back()["yol"], "/test/kaydet/gecici?n=a");
    EXPECT_EQ(kuyruk()["bekleyen"], 2);
  }
  gonder();
  ASSERT_TRUE(bosalir());
  const json k = kayitlar("/test/kaydet/gecici");
  // Four failed tries of a, then a and b once each: six records, with a at index 4 and b at index
  // 5.
  ASSERT_EQ(k.size(), gelen + 2);
  EXPECT_EQ(k[gelen]["yol"], "/test/kaydet/gecici?n=a");
  EXPECT_EQ(k[gelen + 1]["yol"], "/test/kaydet/gecici?n=b");
  EXPECT_EQ(kuyruk()["reddedilen"], json::array());
  (void)a;
  (void)b;
}

TEST_F(Kuyruk, BinBirinciKayit507AlirHicbirSeyYarimKalmaz) {
  // Inserts 999 rows (i runs from 1 to 999) directly, which is quicker than 999 sales. Their empty
  // blobs are never opened because no sender is started. The next sale is row 1000 and still fits;
  // the one after it is refused.
  o_->vt().kilitle([](sqlite3* db) {
    ASSERT_EQ(sqlite3_exec(db,
                           "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s "
                           "WHERE i < 999) INSERT INTO kuyruk (kimlik, zaman, yontem, yol, "
                           "basliklar, govde, oturum, boyut) SELECT 'dolgu-' || i, 0, 'POST', "
                           "'/', x'', x'', x'', 0 FROM s",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  });
  EXPECT_EQ(sat("/api/siparis", "{}").durum, 202);
  auto y = sat("/api/siparis", "{}");
  EXPECT_EQ(y.durum, 507);
  EXPECT_EQ(y.govde, "{\"error\":\"Satış kuyruğa alınamadı\",\"neden\":\"kuyruk dolu: 1000 kayıt\"}");
  // No queue id header here: the page must not take the refused sale for a queued one.
  EXPECT_EQ(y.basliklar, (std::vector<Baslik>{{"content-type", "application/json"},
                                              {"cache-control", "no-store"}}));
  // The refused sale left no row behind, and no older row was dropped to make room.
  EXPECT_EQ(satir_sayisi(), 1000);
  const auto g = o_->gunluk();
  EXPECT_NE(std::find(g.begin(), g.end(), "satış kuyruğa alınamadı: kuyruk dolu: 1000 kayıt"),
            g.end());
}

TEST_F(Kuyruk, MuhurlenemeyenSatis507Alir) {
  if (!o_->muhur().muhurlemeyi_boz()) GTEST_SKIP() << "the platform's sealing cannot be broken";
  auto y = sat("/api/siparis", "{}");
  EXPECT_EQ(y.durum, 507);
  EXPECT_EQ(y.govde, "{\"error\":\"Satış kuyruğa alınamadı\",\"neden\":\"şifrelenemedi\"}");
  EXPECT_EQ(satir_sayisi(), 0);
  // The page is told only that sealing failed; the log says why.
  const auto g = o_->gunluk();
  const std::string onek = "kuyruk kaydı şifrelenemedi: ";
  // The text after the prefix depends on the platform, so the test asks only that there is some.
  const auto neden = std::find_if(g.begin(), g.end(), [&](const std::string& s) {
    return s.rfind(onek, 0) == 0 && s.size() > onek.size();
  });
  EXPECT_NE(neden, g.end());
}

// No server runs in this test, so each request fails to connect. A marked write becomes 202 and
// the rest get 503. With the marker given twice, "0" then "1", the first value decides.
TEST_F(Kuyruk, YalnizIsaretliYazmalarKuyrugaGirer) {
  struct Durum {
    std::string yontem;
    std::vector<Baslik> basliklar;
    std::uint16_t durum;
  };
  const std::vector<Durum> tablo = {
      {"POST", {{"x-velmora-kuyruk", "1"}}, 202},
      {"PUT", {{"x-velmora-kuyruk", "1"}}, 202},
      {"PATCH", {{"x-velmora-kuyruk", "1"}}, 202},
      {"DELETE", {{"x-velmora-kuyruk", "1"}}, 202},
      {"POST", {}, 503},
      {"POST", {{"x-velmora-kuyruk", "0"}}, 503},
      {"POST", {{"x-velmora-kuyruk", "0"}, {"x-velmora-kuyruk", "1"}}, 503},
      {"GET", {{"x-velmora-kuyruk", "1"}}, 503},
      {"HEAD", {{"x-velmora-kuyruk", "1"}}, 503},
      {"OPTIONS", {{"x-velmora-kuyruk", "1"}}, 503},
  };
  // The rows share one database, so the stored entries add up: four by the end.
  std::int64_t beklenen = 0;
  for (const auto& d : tablo) {
    auto y = o_->iste(Istek{d.yontem, "velmora://localhost/api/siparis", d.basliklar, "{}"});
    EXPECT_EQ(y.durum, d.durum) << d.yontem << " " << d.basliklar.size();
    if (d.durum == 202) ++beklenen;
    // The body of the GET answer is not compared here.
    if (d.durum == 503 && d.yontem != "GET") {
      EXPECT_EQ(y.govde, "internet yok");
    }
  }
  EXPECT_EQ(satir_sayisi(), beklenen);
}

// Any answer from the server, even a 500, goes to the page as it is and nothing is queued. Only in
// a replay does a 500 mean that the entry waits for another try.
TEST_F(Kuyruk, SunucununCevabiSayfayaDegismedenGiderAnahtarIlkDenemedeGider) {
  sunucuyu_ac();
  auto y = sat("/test/kaydet/dogrudan?durum=500&govde=olmadi", "x",
               {{"idempotency-key", "k-1"}, {"idempotency-key", "k-2"}});
  EXPECT_EQ(y.durum, 500);
  EXPECT_EQ(y.govde, "olmadi");
  EXPECT_FALSE(test::baslik_degeri(y, "x-velmora-kuyruk"));
  EXPECT_EQ(satir_sayisi(), 0);
  const json k = kayitlar("/test/kaydet/dogrudan");
  ASSERT_EQ(k.size(), 1u);
  std::vector<std::string> anahtarlar;
  for (const auto& p : k[0]["basliklar"]) {
    EXPECT_NE(p[0], "x-velmora-kuyruk");
    if (p[0] == "idempotency-key") anahtarlar.push_back(p[1]);
  }
  // Of two keys sent by the page the first is used, and the server sees just that one.
  EXPECT_EQ(anahtarlar, std::vector<std::string>{"k-1"});
}

TEST_F(Kuyruk, BaslangictaBekleyenlerGonderilir) {
  // Entries from an earlier run: the replay starts with the server there.
  ASSERT_EQ(sat("/test/kaydet/baslangic", "x").durum, 202);
  sunucuyu_ac();
  // No gonder() follows: starting the sender must by itself begin a pass over what is already
  // stored.
  gondericiyi_baslat();
  ASSERT_TRUE(bosalir());
  EXPECT_EQ(kayitlar("/test/kaydet/baslangic").size(), 1u);
}

TEST_F(Kuyruk, ZamanlayiciSunucuDonunceKendiligindenGonderir) {
  // Short waits replace the defaults, which begin at 15 seconds, so that the timer comes round
  // within the test.
  gondericiyi_baslat({std::chrono::milliseconds(100), std::chrono::milliseconds(400)});
  ASSERT_EQ(sat("/test/kaydet/zaman", "x").durum, 202);
  // The timer's own passes find no server yet.
  ASSERT_TRUE(test::bekle([&] {
    // Before the first failed pass the error is null, and reading null as a string would throw;
    // hence the type check first.
    const json h = kuyruk()["sonHata"];
    return h.is_string() && baslar(h.get<std::string>(), "sunucuya ulaşılamadı: ");
  }));
  sunucuyu_ac();
  // Only the program's own queue address is polled until the queue is empty, so no answer from the
  // server wakes the replay; the timer must do it.
  ASSERT_TRUE(bosalir());
  EXPECT_EQ(kayitlar("/test/kaydet/zaman").size(), 1u);
  EXPECT_EQ(kuyruk()["sonHata"], nullptr);
}

// An address longer than any real one is refused before the client, online
// and offline alike: 414, nothing stored, nothing sent, the online flag as
// it was. One byte shorter it is a sale like any other.
TEST_F(Kuyruk, UzunAdresliYazmaKuyrugaAlinmazGonderilmez) {
  gondericiyi_baslat();
  // YOL_SINIRI letters come on top of the prefix, so the address is over the limit by the length
  // of the prefix.
  const std::string uzun = "/test/kaydet/uzun?x=" + std::string(YOL_SINIRI, 'a');
  for (const bool sunucu_var : {false, true}) {
    if (sunucu_var) sunucuyu_ac();
    for (const bool cevrimici : {true, false}) {
      SCOPED_TRACE(std::string(sunucu_var ? "sunucu var" : "sunucu yok") +
                   (cevrimici ? ", çevrimiçi" : ", çevrimdışı"));
      // Set by hand so that both values are tried with and without a server; a refusal must leave
      // either one alone.
      o_->uyg().cevrimici.store(cevrimici);
      for (const std::string yontem : {"POST", "GET"}) {
        auto y = sat(uzun, "{}", {}, yontem);
        EXPECT_EQ(y.durum, 414) << yontem;
        EXPECT_EQ(y.govde, UZUN_ADRES_METNI) << yontem;
        EXPECT_EQ(o_->uyg().cevrimici.load(), cevrimici) << yontem;
      }
    }
  }
  EXPECT_EQ(satir_sayisi(), 0);
  EXPECT_EQ(kayitlar("/test/kaydet/uzun").size(), 0u);

  sunucuyu_kapat();
  std::string sinirda = "/test/kaydet/sinir?x=";
  // Filled up to exactly YOL_SINIRI bytes, prefix included: this length is still accepted. The
  // server was closed above, so the sale is queued.
  sinirda += std::string(YOL_SINIRI - sinirda.size(), 'a');
  EXPECT_EQ(sat(sinirda, "{}").durum, 202);
  EXPECT_EQ(satir_sayisi(), 1);
}

// Entries an older version stored that the client can never send (an
// address or headers past what it sends) go to the rejected list with
// status 0, and the sales queued after them still reach the server.
TEST_F(Kuyruk, GonderilemeyecekKayitReddedilirArkasindakilerGider) {
  // Written with kuyruga_ekle() because the handler would refuse such an address with 414. The
  // server field stays empty, so the entry is not turned away for belonging elsewhere.
  auto eski = [](std::string kimlik, std::string yol, std::vector<Baslik> basliklar) {
    KuyrukKaydi k;
    k.kimlik = std::move(kimlik);
    k.zaman = 1700000000000;
    k.yontem = "POST";
    k.yol = std::move(yol);
    k.basliklar = std::move(basliklar);
    k.govde = "x";
    return k;
  };
  // 1100 * 1024 is 1,126,400 bytes, more than one MiB.
  const std::string uzun_yol = "/test/kaydet/gonderilemez?x=" + std::string(1100 * 1024, 'a');
  ASSERT_TRUE(kuyruga_ekle(o_->vt(), eski("eski-uzun", uzun_yol, {})));
  ASSERT_TRUE(kuyruga_ekle(o_->vt(), eski("eski-iri", "/test/kaydet/gonderilemez?n=2",
                                          {{"x-dev", std::string(1100 * 1024, 'b')}})));
  ASSERT_EQ(sat("/test/kaydet/arkadaki", "satis").durum, 202);
  gondericiyi_baslat();
  sunucuyu_ac();
  gonder();
  // The dump can hold an address of over a million letters, so only its start is printed.
  ASSERT_TRUE(bosalir()) << kuyruk().dump().substr(0, 500);

  const json k = kayitlar("/test/kaydet/arkadaki");
  ASSERT_EQ(k.size(), 1u);
  EXPECT_EQ(kayitlar("/test/kaydet/gonderilemez").size(), 0u);
  const json r = kuyruk()["reddedilen"];
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0]["id"], "eski-uzun");
  // Status 0 tells that no server answered; a rejection by the server keeps its 4xx status.
  EXPECT_EQ(r[0]["durum"], 0);
  EXPECT_EQ(r[0]["govde"], UZUN_ADRES_METNI);
  EXPECT_EQ(r[1]["id"], "eski-iri");
  EXPECT_EQ(r[1]["durum"], 0);
}

// An entry keeps the server it was queued for. Pointed at another server
// since, the program never sends it there (nor its session): it goes to the
// rejected list. Entries stored before servers were kept go as they did.
TEST_F(Kuyruk, BaskaSunucuIcinAlinanKayitGonderilmez) {
  ASSERT_EQ(sat("/test/kaydet/sunucu?n=bizim", "1").durum, 202);
  // Reads the column directly to show that the handler stored the server's address with the sale.
  EXPECT_EQ(o_->vt().kilitle([](sqlite3* db) {
    auto d = Deyim::hazirla(db, "SELECT sunucu FROM kuyruk");
    return d && d.deger().adim() == SQLITE_ROW ? d.deger().sutun_metin(0) : std::string("?");
  }),
            sunucu());
  KuyrukKaydi baska;
  baska.kimlik = "baska";
  baska.zaman = 1700000000000;
  baska.yontem = "POST";
  baska.yol = "/test/kaydet/sunucu?n=baska";
  baska.govde = "2";
  baska.oturum = "a-sunucusunun-oturumu";
  baska.sunucu = "http://127.0.0.1:1";
  ASSERT_TRUE(kuyruga_ekle(o_->vt(), baska));
  // A copy of the foreign entry: the fields changed below must include the server and the session,
  // or it would be rejected as well.
  KuyrukKaydi sunucusuz = baska;  // as an older version stored it
  sunucusuz.kimlik = "sunucusuz";
  sunucusuz.yol = "/test/kaydet/sunucu?n=sunucusuz";
  sunucusuz.oturum.clear();
  sunucusuz.sunucu.clear();
  ASSERT_TRUE(kuyruga_ekle(o_->vt(), sunucusuz));

  gondericiyi_baslat();
  sunucuyu_ac();
  gonder();
  ASSERT_TRUE(bosalir());
  std::vector<std::string> gelen;
  for (const auto& k : kayitlar("/test/kaydet/sunucu")) gelen.push_back(k["yol"]);
  // The foreign entry stood between these two, so its rejection did not stop the pass.
  EXPECT_EQ(gelen, (std::vector<std::string>{"/test/kaydet/sunucu?n=bizim",
                                             "/test/kaydet/sunucu?n=sunucusuz"}));
  const json r = kuyruk()["reddedilen"];
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]["id"], "baska");
  EXPECT_EQ(r[0]["durum"], 0);
  EXPECT_EQ(r[0]["govde"], "başka bir sunucu için kuyruğa alınmış: http://127.0.0.1:1");
}

// The wait is 15 s times 2^(n-1), at most 300 s: n = 5 gives 240 s, while n = 6 would give 480 s
// and is cut to 300 s. Zero counts as one, and n = 1000 shows that the doubling does not overflow.
TEST(KuyrukBeklemesi, OnBesSaniyedenBesDakikayaIkiKatina) {
  const KuyrukAyari ayar;
  const std::vector<std::pair<unsigned, std::chrono::seconds>> tablo = {
      {0, 15s}, {1, 15s}, {2, 30s}, {3, 60s}, {4, 120s}, {5, 240s}, {6, 300s}, {7, 300s}, {1000, 300s},
  };
  for (const auto& [n, sure] : tablo) EXPECT_EQ(bekleme_suresi(ayar, n), sure) << n;
}

}  // namespace
}  // namespace velmora
