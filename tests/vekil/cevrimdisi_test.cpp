/*
 * Sends requests through the proxy and checks its answers when the server cannot be reached, and
 * what it keeps for that time when it can. The first group fills the embedded page template by
 * hand and compares the result. The offline group writes rows straight into the store and points
 * the proxy at a closed port, so an answer can come only from those rows or from the proxy itself.
 * The online group runs against the sample server and looks for rows afterwards. The last test
 * joins the two: rows kept online are carried into a second, unreachable proxy and must come back
 * the same.
 */
#include "vekil/cevrimdisi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <string_view>
#include <thread>

#include "depo/onbellek.h"
#include "ortak/gecici_klasor.h"
#include "ortak/kilit_tutan.h"
#include "ortak/ornek_sunucu.h"
#include "ortak/vekil_ortami.h"

namespace velmora {
namespace {

// Headers are compared as whole vectors, so order, spelling and number all count. This form,
// without a charset, is expected where a static or other file has no copy; the UTF-8 form below is
// expected for requests that are refused even when a copy exists, and for POST.
const std::vector<Baslik> DUZ_METIN = {{"content-type", "text/plain"},
                                       {"cache-control", "no-store"}};
const std::vector<Baslik> DUZ_METIN_UTF8 = {{"content-type", "text/plain; charset=utf-8"},
                                            {"cache-control", "no-store"}};
const std::string JSON_HATASI =
    "{\"cevrimdisi\":true,\"error\":\"İnternet yok; bu veri bu bilgisayarda daha önce açılmadı.\"}";
const std::string SAYFA_METNI =
    "Bu sayfa bu bilgisayarda daha önce açılmadığı için gösterilemiyor. Kasa ve panel internetsiz "
    "çalışır: "
    "<a href=\"/market\">Market kasası</a> · <a href=\"/kiosk\">Kafe kasası</a> · <a "
    "href=\"/dashboard\">Panel</a>";

const std::string SABLON = std::string(VELMORA_KAYNAK_KOKU) + "/src/vekil/cevrimdisi.html";

// Counts matches that do not overlap, because the search resumes after the end of each one: "{{{"
// holds "{{" once. The searched part must not be empty, or the position would never advance.
std::size_t kac_kez(std::string_view s, std::string_view parca) {
  std::size_t n = 0;
  for (auto i = s.find(parca); i != std::string_view::npos; i = s.find(parca, i + parca.size())) {
    ++n;
  }
  return n;
}

// Replaces the first match only and returns the text unchanged when there is none. Works on its
// own copy, so the caller's string stays as it was.
std::string degistir(std::string s, std::string_view eski, std::string_view yeni) {
  const auto i = s.find(eski);
  if (i != std::string::npos) s.replace(i, eski.size(), yeni);
  return s;
}

// The embedded template is the file, and its three placeholders are all it
// has, once each.
TEST(BilgiSayfasi, SablonDosyaninKendisiYerTutucularBirerKez) {
  const std::string_view sablon = bilgi_sayfasi_sablonu();
  EXPECT_EQ(sablon, test::dosya_oku(SABLON));
  for (const char* yer : {"{{BASLIK}}", "{{METIN}}", "{{EK}}"}) {
    EXPECT_EQ(kac_kez(sablon, yer), 1u) << yer;
  }
  // Three openings in total, with each known name found once above, leave no room for a fourth
  // placeholder that nobody fills.
  EXPECT_EQ(kac_kez(sablon, "{{"), 3u);
}

TEST(BilgiSayfasi, YerTutucularDegerlerleDolar) {
  auto y = bilgi_sayfasi("Başlık <b>", "Metin", "<p>ek</p>");
  EXPECT_EQ(y.durum, 503);
  EXPECT_EQ(y.basliklar, (std::vector<Baslik>{{"content-type", "text/html; charset=utf-8"},
                                              {"cache-control", "no-store"}}));
  // The expected page is built from the template one placeholder at a time. This works because
  // none of the three values contains a placeholder that a later step could fill.
  std::string beklenen(bilgi_sayfasi_sablonu());
  beklenen = degistir(beklenen, "{{BASLIK}}", "Başlık <b>");
  beklenen = degistir(beklenen, "{{METIN}}", "Metin");
  beklenen = degistir(beklenen, "{{EK}}", "<p>ek</p>");
  EXPECT_EQ(y.govde, beklenen);
  EXPECT_EQ(y.govde.find("{{"), std::string::npos);
  // A Turkish page that tries again on its own: when the connection returns
  // and every 30 s.
  EXPECT_NE(y.govde.find("<html lang=\"tr\">"), std::string::npos);
  // The value's <b> arrives as markup, not as escaped text. The offline page depends on the same
  // treatment for the links in its message.
  EXPECT_NE(y.govde.find("<h1>Başlık <b></h1>"), std::string::npos);
  EXPECT_NE(y.govde.find("<button onclick=\"location.reload()\">Tekrar dene</button>"),
            std::string::npos);
  EXPECT_NE(y.govde.find("addEventListener(\"online\""), std::string::npos);
  EXPECT_NE(y.govde.find("30000"), std::string::npos);
}

// Braces inside a value are spaced apart, so a title of "{{METIN}}" shows as "{ {METIN}}" and is
// not filled with the message. Three braces are the harder case: splitting only the first pair
// would turn "{{{EK}}" into "{ {{EK}}", which still holds a placeholder. Every neighbouring pair
// has to be split, giving "{ { {EK}}".
TEST(BilgiSayfasi, DegerYerTutucuYaratamaz) {
  const std::string g = bilgi_sayfasi("{{METIN}}", "metin", "{{{EK}}").govde;
  EXPECT_NE(g.find("<h1>{ {METIN}}</h1>"), std::string::npos) << g;
  EXPECT_NE(g.find("<p>metin</p>"), std::string::npos) << g;
  EXPECT_NE(g.find("{ { {EK}}"), std::string::npos) << g;
  EXPECT_EQ(g.find("{{"), std::string::npos) << g;
}

// Offline: the server's address is a closed port.
class CevrimdisiTest : public ::testing::Test {
 protected:
  test::VekilOrtami ortam_{"http://127.0.0.1:" + std::to_string(test::bos_port())};
  // Writes a row directly, without the proxy's own decision on what to store, so a test can also
  // plant copies the proxy would not have kept. The body repeats the key, which shows which row an
  // answer came from.
  void sakla(const std::string& anahtar, const std::string& tur, bool ortak = false) {
    onbellege_yaz(ortam_.vt(), anahtar, ortak,
                  OnbellekKaydi{tur, "kopya " + anahtar, 1700000000123, 200});
  }
};

TEST_F(CevrimdisiTest, SinifBasinaCevrimdisiYanitlar) {
  sakla("/_next/static/a.js", "application/javascript", true);
  sakla("/market", "text/html; charset=utf-8");
  sakla("/api/urun", "application/json; charset=utf-8");
  // This row and the /api/ping one exist so that their 503 proves the copy was passed over;
  // without them the same answer could just mean that nothing was stored.
  sakla("/api/taze", "application/json");
  sakla("/api/ping", "application/json");
  sakla("/logo.png", "image/png");

  // The request headers decide the class, not the path alone: /market with this accept header gets
  // its stored copy, while the same path with the rsc header gets a 503.
  const std::vector<Baslik> SAYFA = {{"accept", "text/html"}};
  const std::vector<Baslik> TAZE = {{"cache-control", "no-cache"}};
  const std::vector<Baslik> RSC = {{"rsc", "1"}};
  struct Durum {
    const char* ad;
    std::string yontem, yol;
    std::vector<Baslik> basliklar;
    std::uint16_t durum;
    std::vector<Baslik> yanit_basliklari;
    std::string govde;
  };
  // A copy comes back with its stored content type plus no-store. API copies also carry the time
  // they were stored: 1700000000123 ms becomes 2023-11-14T22:13:20.123Z.
  const auto kopya = [](const std::string& tur) {
    return std::vector<Baslik>{{"content-type", tur}, {"cache-control", "no-store"}};
  };
  const std::vector<Durum> durumlar = {
      {"statik kopya",
       "GET",
       "/_next/static/a.js",
       {},
       200,
       kopya("application/javascript"),
       "kopya /_next/static/a.js"},
      {"statik yok", "GET", "/_next/static/b.js", {}, 503, DUZ_METIN, "internet yok"},
      {"sayfa kopya", "GET", "/market", SAYFA, 200, kopya("text/html; charset=utf-8"),
       "kopya /market"},
      {"api kopya",
       "GET",
       "/api/urun",
       {},
       200,
       {{"content-type", "application/json; charset=utf-8"},
        {"cache-control", "no-store"},
        {"x-velmora-onbellek", "2023-11-14T22:13:20.123Z"}},
       "kopya /api/urun"},
      {"api yok",
       "GET",
       "/api/siparis",
       {},
       503,
       {{"content-type", "application/json"}, {"cache-control", "no-store"}},
       JSON_HATASI},
      {"api saklanmaz onek", "GET", "/api/ping", {}, 503, DUZ_METIN_UTF8, "internet yok"},
      {"api taze kopya varken", "GET", "/api/taze", TAZE, 503, DUZ_METIN_UTF8, "internet yok"},
      {"diger kopya", "GET", "/logo.png", {}, 200, kopya("image/png"), "kopya /logo.png"},
      {"diger yok", "GET", "/yok.png", {}, 503, DUZ_METIN, "internet yok"},
      {"rsc sayfa kopyasi varken", "GET", "/market", RSC, 503, DUZ_METIN_UTF8, "internet yok"},
      {"post", "POST", "/api/siparis", {}, 503, DUZ_METIN_UTF8, "internet yok"},
      {"head", "HEAD", "/market", {}, 503, DUZ_METIN_UTF8, "internet yok"},
  };
  for (const auto& d : durumlar) {
    // Set back to true for each row, so that a false left by the row before cannot satisfy the
    // check at the end of the loop.
    ortam_.uyg().cevrimici.store(true);
    auto y = ortam_.iste(Istek{d.yontem, "velmora://localhost" + d.yol, d.basliklar, {}});
    EXPECT_EQ(y.durum, d.durum) << d.ad;
    EXPECT_EQ(y.basliklar, d.yanit_basliklari) << d.ad;
    EXPECT_EQ(y.govde, d.govde) << d.ad;
    // A stored static asset is served before the network is tried.
    if (std::string(d.ad) != "statik kopya") {
      // The flag drops only because the closed port was tried, so these rows also show that a copy
      // is a fallback and not the first choice.
      EXPECT_FALSE(ortam_.uyg().cevrimici.load()) << d.ad;
    }
  }
}

TEST_F(CevrimdisiTest, SayfaPanoyaYonlenirYaDaBilgiSayfasiAlir) {
  const Yanit bilgi = bilgi_sayfasi("Bu sayfa internetsiz açılamıyor", SAYFA_METNI, "");
  EXPECT_EQ(bilgi.govde.find("{{"), std::string::npos);

  // Without a stored dashboard: the offline page.
  for (const char* yol : {"/", "/login", "/dashboard"}) {
    auto y = ortam_.sayfa(yol);
    EXPECT_EQ(y.durum, 503) << yol;
    EXPECT_EQ(y.basliklar, bilgi.basliklar) << yol;
    EXPECT_EQ(y.govde, bilgi.govde) << yol;
  }

  sakla("/dashboard", "text/html");
  sakla("/market", "text/html");
  // "/dashboardlar" is redirected although it only begins like the dashboard path, whereas
  // "/logins" below is not treated as "/login". A query does not prevent the redirect.
  for (const char* yol : {"/", "/login", "/login?geri=/x", "/dashboard?x=1", "/dashboardlar"}) {
    auto y = ortam_.sayfa(yol);
    EXPECT_EQ(y.durum, 302) << yol;
    EXPECT_EQ(y.basliklar, (std::vector<Baslik>{{"location", "/dashboard"}})) << yol;
    EXPECT_TRUE(y.govde.empty()) << yol;
  }
  // The redirect's target must be answered from its copy; if it were redirected too, the page
  // would loop.
  EXPECT_EQ(ortam_.sayfa("/dashboard").govde, "kopya /dashboard");
  // /market is stored, yet "/market?masa=3" gets the offline page: the query is part of the key,
  // and a copy is not used for another query.
  for (const char* yol : {"/market?masa=3", "/kiosk", "/logins"}) {
    auto y = ortam_.sayfa(yol);
    EXPECT_EQ(y.durum, 503) << yol;
    EXPECT_EQ(y.govde, bilgi.govde) << yol;
  }
}

// Online: what the store decision keeps.
class SaklamaTest : public test::OrnekSunuculu<> {
 protected:
  // This initializer already uses the server, so the base class must have it before the members
  // are built; SetUp runs too late for that.
  test::VekilOrtami ortam_{sunucu_->adres()};
};

TEST_F(SaklamaTest, SinifDurumVeTureGoreSaklanir) {
  const std::vector<Baslik> SAYFA = {{"accept", "text/html"}};
  struct Durum {
    const char* ad;
    std::string yontem, yol;
    std::vector<Baslik> basliklar;
    bool saklanir;
  };
  // The rows share one store, so each has its own path and query, with "r=1" and "p=1" added where
  // needed; otherwise a copy left by an earlier row could be found. For pages the status must be
  // exactly 200 and the type match is case-sensitive, so "Text/HTML" is not kept.
  const std::vector<Durum> durumlar = {
      {"sayfa html", "GET", "/test/yanit?tur=text/html;%20charset=utf-8&govde=a", SAYFA, true},
      {"sayfa buyuk harf tur", "GET", "/test/yanit?tur=Text/HTML&govde=a", SAYFA, false},
      {"sayfa json", "GET", "/test/yanit?tur=application/json&govde=a", SAYFA, false},
      {"sayfa 201", "GET", "/test/yanit?durum=201&tur=text/html&govde=a", SAYFA, false},
      {"sayfa 304", "GET", "/test/yanit?durum=304&tur=text/html", SAYFA, false},
      {"sayfa 500", "GET", "/test/yanit?durum=500&tur=text/html&govde=a", SAYFA, false},
      {"api json", "GET", "/api/urunler", {}, false},  // 401 without a session
      {"api json 200", "GET", "/api/x?tur=1", {}, false},
      {"diger turu ne olursa", "GET", "/test/yanit?tur=image/png&govde=a", {}, true},
      {"diger tursuz", "GET", "/test/yanit?govde=a", {}, true},
      {"rsc", "GET", "/test/yanit?tur=text/x-component&govde=a&r=1", {{"rsc", "1"}}, false},
      {"post", "POST", "/test/yanit?tur=text/html&govde=a&p=1", SAYFA, false},
      {"govde yarida kesildi", "GET", "/test/kes?boy=2000", SAYFA, false},
  };
  for (const auto& d : durumlar) {
    ortam_.iste(Istek{d.yontem, "velmora://localhost" + d.yol, d.basliklar, {}});
    EXPECT_EQ(ortam_.onbellekte(d.yol).has_value(), d.saklanir) << d.ad;
  }
  auto diger = ortam_.onbellekte("/test/yanit?govde=a");
  ASSERT_TRUE(diger);
  // An answer stored without a type given in the request falls back to this one, so the copy still
  // has a content type to be served with.
  EXPECT_EQ(diger->tur, "application/octet-stream");
}

TEST_F(SaklamaTest, ApiYalnizUygunVeJsonIseSaklanir) {
  // /api/ under the sample server needs a session.
  ortam_.iste(Istek{"POST", "velmora://localhost/login", {}, "kullanici=x"});
  for (const char* yol : {"/api/urunler", "/api/siparisler"}) {
    EXPECT_EQ(ortam_.get(yol).durum, 200);
    EXPECT_TRUE(ortam_.onbellekte(yol)) << yol;
  }
  // Asking for a fresh answer does not keep that answer from being stored for later.
  ortam_.get("/api/siparisler?taze=1", {{"pragma", "no-cache"}});
  EXPECT_TRUE(ortam_.onbellekte("/api/siparisler?taze=1"));
  for (const char* yol : {"/api/ping", "/api/auth/ben"}) {
    // The 200 matters: it shows the path is what keeps these answers out of the store, not a
    // failed request.
    EXPECT_EQ(ortam_.get(yol).durum, 200);
    EXPECT_FALSE(ortam_.onbellekte(yol)) << yol;
  }
  EXPECT_EQ(ortam_.get("/api/yok").durum, 404);
  EXPECT_FALSE(ortam_.onbellekte("/api/yok"));
}

// The limit is inclusive: 8 * 1024 * 1024 = 8388608 bytes are kept and one byte more is not. It
// applies to storing only, so the larger page still reaches the caller whole.
TEST_F(SaklamaTest, SekizMiBSiniri) {
  const std::string tam = "/test/yanit?tur=text/html&boy=8388608";
  const std::string fazla = "/test/yanit?tur=text/html&boy=8388609";
  EXPECT_EQ(ortam_.sayfa(tam).govde.size(), 8388608u);
  EXPECT_EQ(ortam_.sayfa(fazla).govde.size(), 8388609u);
  auto k = ortam_.onbellekte(tam);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->govde.size(), 8388608u);
  EXPECT_FALSE(ortam_.onbellekte(fazla));
}

// No request waits on the database lock where it would hold up others: a
// page is answered before its copy is stored, and a stored asset looked up
// while the lock is taken waits on the pool, not on the loop the other
// requests run on. Once the lock is free the page is stored and the asset
// answered.
TEST_F(SaklamaTest, VeritabaniKilitliykenIsteklerBirbiriniBeklemez) {
  const std::string sayfa = "/test/yanit?tur=text/html&govde=kilitli";
  const std::string statik = "/_next/static/css/uygulama.css";
  test::KilitTutan kilit(ortam_.vt());
  // Runs on its own thread because this request cannot finish until the lock is released below.
  auto varlik = std::async(std::launch::async, [&] { return ortam_.get(statik); });
  const Yanit s = ortam_.sayfa(sayfa);
  const Yanit p = ortam_.get("/api/ping");
  // Has to be checked before bitir(): the lock still being held after both answers arrived is the
  // proof that neither waited for it.
  EXPECT_TRUE(kilit.tutuluyor()) << "bir yanıt veritabanı kilidini bekledi";
  EXPECT_EQ(s.durum, 200);
  EXPECT_EQ(s.govde, "kilitli");
  EXPECT_EQ(p.durum, 200);
  kilit.bitir();
  EXPECT_EQ(varlik.get().durum, 200);
  auto k = ortam_.onbellekte(sayfa);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->govde, "kilitli");
  EXPECT_TRUE(ortam_.onbellekte(statik));
}

// A copy handed over for storing is not stored when the session changes
// before it is written: it may be the previous user's.
TEST_F(SaklamaTest, YazilmadanOturumDegisirseSaklanmaz) {
  const std::string yol = "/test/yanit?tur=text/html&govde=onceki";
  // The lock is taken before the request, so the copy is still unwritten when the session
  // generation changes.
  test::KilitTutan kilit(ortam_.vt());
  EXPECT_EQ(ortam_.sayfa(yol).durum, 200);
  ortam_.uyg().oturum_nesli.fetch_add(1);  // as a sign-in or sign-out does
  kilit.bitir();
  EXPECT_FALSE(ortam_.onbellekte(yol));
}

TEST_F(SaklamaTest, CevrimiciSaklananCevrimdisiGeriGelir) {
  ortam_.iste(Istek{"POST", "velmora://localhost/login", {}, "kullanici=x"});
  const auto market = ortam_.sayfa("/market");
  const auto urunler = ortam_.get("/api/urunler");
  ASSERT_EQ(market.durum, 200);
  ASSERT_EQ(urunler.durum, 200);

  // The same rows in a proxy whose server cannot be reached. Read before
  // the second environment points the sealing at its own key.
  auto market_k = ortam_.onbellekte("/market");
  auto urunler_k = ortam_.onbellekte("/api/urunler");
  ASSERT_TRUE(market_k);
  ASSERT_TRUE(urunler_k);
  test::VekilOrtami kapali("http://127.0.0.1:" + std::to_string(test::bos_port()));
  onbellege_yaz(kapali.vt(), "/market", false, *market_k);
  onbellege_yaz(kapali.vt(), "/api/urunler", false, *urunler_k);
  auto m = kapali.sayfa("/market");
  EXPECT_EQ(m.durum, 200);
  EXPECT_EQ(m.govde, market.govde);
  // Only API copies are marked with their storing time; a page copy comes back without that
  // header.
  EXPECT_FALSE(test::baslik_degeri(m, "x-velmora-onbellek"));
  auto u = kapali.get("/api/urunler");
  EXPECT_EQ(u.govde, urunler.govde);
  EXPECT_TRUE(test::baslik_degeri(u, "x-velmora-onbellek"));
}

}  // namespace
}  // namespace velmora
