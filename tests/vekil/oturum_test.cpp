#include "vekil/oturum.h"

#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "depo/ayar.h"
#include "depo/muhur.h"
#include "depo/onbellek.h"
#include "kabuk/bos_kabuk.h"
#include "ortak/kilit_tutan.h"
#include "ortak/ornek_sunucu.h"
#include "ortak/ortam_degiskeni.h"
#include "ortak/vekil_ortami.h"
#include "temel/gunluk.h"
#include "uygulama/kurulum.h"

namespace velmora {
namespace {

using test::baslik_degeri;
using test::baslik_degerleri;

// Passed to oturum_yakala as the current year, so that the Expires cases do not depend on the
// clock.
constexpr int YIL = 2026;

class OturumTest : public ::testing::Test {
 protected:
  // The ordinary client is never used here: nothing is forwarded.
  test::VekilOrtami ortam_{"http://127.0.0.1:9"};

  void oturumu_kur(const std::string& deger) {
    ASSERT_EQ(oturum_yakala(ortam_.uyg(), "is_takibi_session=" + deger + "; Path=/", YIL),
              std::nullopt);
    ASSERT_EQ(ortam_.oturum(), deger);
  }
  // The row as the queued session writes left it.
  std::optional<std::string> saklanan() {
    ortam_.sirayi_bekle();
    auto m = ayar_oku(ortam_.vt(), "oturum");
    if (!m) return std::nullopt;
    return metin_coz(*m);
  }
  void sayfa_sakla(const std::string& anahtar, bool ortak) {
    onbellege_yaz(ortam_.vt(), anahtar, ortak, OnbellekKaydi{"text/html", "<p>" + anahtar, 1, 200});
  }
};

TEST_F(OturumTest, SiradanCerezlerYerelIcinYazilir) {
  struct Durum {
    std::string girdi;
    std::optional<std::string> cikti;
  };
  // Domain and Secure are dropped in any letter case, even when Secure has a value. The other
  // attributes keep their spelling and order, are trimmed and are joined again with "; ". White
  // space around the "=" of the pair itself stays. A first piece without "=" or with an empty
  // name, and a byte outside ASCII or a control byte anywhere, lose the whole cookie.
  const std::vector<Durum> durumlar = {
      {"a=1; Domain=ornek.test; Secure; Path=/", "a=1; Path=/"},
      {"a=1;path=/ ;  HttpOnly", "a=1; path=/; HttpOnly"},
      {"a=1; DOMAIN=x; secure=1; SameSite=Lax; Max-Age=60", "a=1; SameSite=Lax; Max-Age=60"},
      {"a=; Max-Age=0; Path=/", "a=; Max-Age=0; Path=/"},
      {"  tema = koyu ; Expires=Thu, 01 Jan 1970 00:00:00 GMT",
       "tema = koyu; Expires=Thu, 01 Jan 1970 00:00:00 GMT"},
      {"Is_Takibi_Session=x; Path=/",
       "Is_Takibi_Session=x; Path=/"},  // the session's name is exact
      {"a", std::nullopt},
      {"=1; Path=/", std::nullopt},
      {" =1", std::nullopt},
      {"a=\xC3\xA7", std::nullopt},
      {"a=1; b=\x01", std::nullopt},
      // Found by fuzzing: a cookie named like an attribute keeps its pair;
      // dropping it made the next piece the cookie (here the session's name).
      {"Domain=x; is_takibi_session=sahte; Path=/", "Domain=x; is_takibi_session=sahte; Path=/"},
      {" Secure=1; Max-Age=60; Secure", "Secure=1; Max-Age=60"},
  };
  for (const auto& d : durumlar)
    EXPECT_EQ(oturum_yakala(ortam_.uyg(), d.girdi, YIL), d.cikti) << d.girdi;
  // No row may count as a session change, not even the one that differs only in letter case or the
  // one with the session's name behind Domain=x.
  EXPECT_EQ(ortam_.uyg().oturum_nesli.load(), 0u);
}

TEST_F(OturumTest, OturumCereziAyarlanirVeSilinir) {
  struct Durum {
    const char* ad;
    std::optional<std::string> once;  // session before
    std::string cerez;
    std::string sonra;  // session after ("" signed out)
    bool degisti;
  };
  const std::vector<Durum> durumlar = {
      {"yeni deger", std::nullopt, "is_takibi_session=abc; Path=/; HttpOnly", "abc", true},
      {"bosluklar kirpilir", std::nullopt, " is_takibi_session = abc ;Path=/", "abc", true},
      {"ayni deger", "abc", "is_takibi_session=abc; Path=/", "abc", false},
      {"baska deger", "abc", "is_takibi_session=xyz", "xyz", true},
      {"bos ve max-age 0", "abc", "is_takibi_session=; Max-Age=0", "", true},
      {"max-age -1", "abc", "is_takibi_session=abc; Max-Age=-1", "", true},
      {"max-age +0", "abc", "is_takibi_session=abc; max-age=+0", "", true},
      {"max-age sayi degil", std::nullopt, "is_takibi_session=abc; Max-Age=yarin", "abc", true},
      {"max-age tasar", std::nullopt, "is_takibi_session=abc; Max-Age=-99999999999999999999", "abc",
       true},
      {"expires 1970", "abc", "is_takibi_session=abc; Expires=Thu, 01 Jan 1970 00:00:00 GMT", "",
       true},
      {"expires bu yil", std::nullopt,
       "is_takibi_session=abc; expires=Mon, 05 Jan 2026 00:00:00 GMT", "abc", true},
      {"expires gelecek", std::nullopt,
       "is_takibi_session=abc; Expires=Fri, 01 Jan 2027 00:00:00 GMT", "abc", true},
      {"oturum yokken silme", std::nullopt, "is_takibi_session=; Path=/", "", false},
  };
  for (const auto& d : durumlar) {
    test::VekilOrtami ortam("http://127.0.0.1:9");
    if (d.once) {
      ASSERT_EQ(oturum_yakala(ortam.uyg(), "is_takibi_session=" + *d.once, YIL), std::nullopt);
      ortam.sirayi_bekle();  // its clearing of the partition before the rows below
    }
    onbellege_yaz(ortam.vt(), "/market", false, OnbellekKaydi{"text/html", "m", 1, 200});
    onbellege_yaz(ortam.vt(), "/_next/static/a.js", true,
                  OnbellekKaydi{"text/javascript", "a", 1, 200});
    const auto nesil = ortam.uyg().oturum_nesli.load();

    EXPECT_EQ(oturum_yakala(ortam.uyg(), d.cerez, YIL), std::nullopt) << d.ad;
    if (!d.degisti) {
      EXPECT_EQ(ortam.uyg().calisma->sirada(), 0u) << d.ad;  // nothing queued
    }
    ortam.sirayi_bekle();

    EXPECT_EQ(ortam.oturum().value_or(""), d.sonra) << d.ad;
    EXPECT_EQ(ortam.uyg().oturum_nesli.load(), nesil + (d.degisti ? 1 : 0)) << d.ad;
    EXPECT_EQ(onbellekten_oku(ortam.vt(), "/market").has_value(), !d.degisti) << d.ad;
    EXPECT_TRUE(onbellekten_oku(ortam.vt(), "/_next/static/a.js")) << d.ad;
    auto satir = ayar_oku(ortam.vt(), "oturum");
    if (d.sonra.empty()) {
      EXPECT_FALSE(satir) << d.ad;
    } else {
      ASSERT_TRUE(satir) << d.ad;
      EXPECT_EQ(satir->find(d.sonra), std::string::npos) << d.ad;  // never in clear
      EXPECT_EQ(metin_coz(*satir), d.sonra) << d.ad;
    }
  }
}

TEST_F(OturumTest, CerezBasligiSunucuIcinKurulur) {
  struct Durum {
    std::vector<Baslik> basliklar;
    std::optional<std::string> oturum;
    std::optional<std::string> beklenen;
  };
  // Pieces without "=" are dropped, and the page's own copy of the session gives way to the one in
  // memory. Only the first cookie header is read: "a=1" and "b=2" in two headers give "a=1". If
  // nothing is left the result is nullopt, not an empty string.
  const std::vector<Durum> durumlar = {
      {{{"cookie", "tema=koyu; is_takibi_session=bayat; bozuk"}},
       "taze",
       "is_takibi_session=taze; tema=koyu"},
      {{{"cookie", "tema=koyu; is_takibi_session=bayat; bozuk"}}, std::nullopt, "tema=koyu"},
      {{{"cookie", " a=1 ;b=2;;c"}}, std::nullopt, "a=1; b=2"},
      {{}, std::nullopt, std::nullopt},
      {{{"cookie", "bozuk"}}, std::nullopt, std::nullopt},
      {{}, "taze", "is_takibi_session=taze"},
      {{{"cookie", "a=1"}, {"cookie", "b=2"}}, std::nullopt, "a=1"},
      // Found by fuzzing: a name with white space before "=" is the session's too.
      {{{"cookie", "is_takibi_session =sahte; a=1"}}, "taze", "is_takibi_session=taze; a=1"},
      {{{"cookie", " is_takibi_session\t=sahte"}}, std::nullopt, std::nullopt},
      {{{"cookie", "a=1;is_takibi_session  =  sahte"}}, std::nullopt, "a=1"},
      {{{"cookie", "IS_TAKIBI_SESSION=baska; is_takibi_session_2=b"}},
       "taze",
       "is_takibi_session=taze; is_takibi_session_2=b"},
  };
  for (const auto& d : durumlar) {
    {
      // The braces end the lock before cerez_basligi is called, so that call is not made with
      // oturum_mu held.
      KilitTut k(ortam_.uyg().oturum_mu);
      ortam_.uyg().oturum = d.oturum;
    }
    EXPECT_EQ(cerez_basligi(ortam_.uyg(), d.basliklar), d.beklenen);
  }
}

// A page's own cookie spelled with white space around the name must never
// go up beside the real session, signed in or out; the session goes first.
TEST_F(OturumTest, CerezBasligiOturumAdiniKirparakKarsilastirir) {
  struct Durum {
    std::string cerez;
    std::string beklenen;
  };
  const std::string S = "is_takibi_session=gercek";
  // In the fifth row the middle pair goes and its neighbours are joined again as "a=1; b=2". Names
  // that merely contain the session's name, with "_x" behind it or "x" before it, are other
  // cookies and stay.
  const std::vector<Durum> durumlar = {
      {"is_takibi_session =attacker; a=1", S + "; a=1"},
      {"is_takibi_session\t=attacker; a=1", S + "; a=1"},
      {"a=1; is_takibi_session  =attacker", S + "; a=1"},
      {"a=1;  is_takibi_session= attacker", S + "; a=1"},
      {"a=1;\tis_takibi_session\t=\tattacker\t;b=2", S + "; a=1; b=2"},
      {" \t is_takibi_session \t = attacker", S},
      {"is_takibi_session=; a=1", S + "; a=1"},
      {"is_takibi_session = ", S},
      {"IS_TAKIBI_SESSION=baska; a=1", S + "; a=1"},
      {"Is_Takibi_Session =baska", S},
      {"is_takibi_session_x=1; xis_takibi_session=2",
       S + "; is_takibi_session_x=1; xis_takibi_session=2"},
      {"is_takibi session=1", S},
  };
  {
    KilitTut k(ortam_.uyg().oturum_mu);
    ortam_.uyg().oturum = "gercek";
  }
  for (const auto& d : durumlar) {
    EXPECT_EQ(cerez_basligi(ortam_.uyg(), {{"cookie", d.cerez}}), d.beklenen) << d.cerez;
  }
  // Signed out, the page's spelling must not become the session either.
  {
    KilitTut k(ortam_.uyg().oturum_mu);
    ortam_.uyg().oturum.reset();
  }
  // With a=1 beside it only the session-like pair disappears; alone, it leaves nothing to send and
  // the result is nullopt.
  EXPECT_EQ(cerez_basligi(ortam_.uyg(), {{"cookie", "is_takibi_session =attacker; a=1"}}), "a=1");
  EXPECT_EQ(cerez_basligi(ortam_.uyg(), {{"cookie", "is_takibi_session\t=attacker"}}),
            std::nullopt);
}

// A pair that a header may not carry (a byte outside visible ASCII, a
// control byte) is dropped alone: the page's other cookies still go up.
TEST_F(OturumTest, CerezBasligiBozukCiftiTekBasinaAtar) {
  struct Durum {
    std::string cerez;
    std::optional<std::string> beklenen;
  };
  const std::string S = "is_takibi_session=taze";
  // A line break inside a pair costs that pair: "b=2\r\nx: y" is dropped whole, so its second line
  // cannot become a header of its own. At the end of a pair the same bytes are only white space
  // and are trimmed.
  const std::vector<Durum> durumlar = {
      {"a=\xC3\xA7", S},
      {"a=\xC3\xA7; b=2", S + "; b=2"},
      {"b=2; a=\xC3\xA7; c=3", S + "; b=2; c=3"},
      {"\xC3\xA7=1; b=2", S + "; b=2"},
      {"a=1\x01; b=2", S + "; b=2"},
      {"a=1\x7F; b=2", S + "; b=2"},
      {"a=\xFF\xFE; b=2\r\nx: y", S},
      {"a=1; b=2\r\n", S + "; a=1; b=2"},  // white space around a pair is trimmed
      {"a=x\ty; b=2", S + "; a=x\ty; b=2"},  // a tab is no fault of a header
      {"a=1 2; b=2", S + "; a=1 2; b=2"},
  };
  {
    KilitTut k(ortam_.uyg().oturum_mu);
    ortam_.uyg().oturum = "taze";
  }
  for (const auto& d : durumlar) {
    EXPECT_EQ(cerez_basligi(ortam_.uyg(), {{"cookie", d.cerez}}), d.beklenen) << d.cerez;
  }
}

// A page's own cookie whose name a common server reads as the session's
// (white space around it, "." or " " or "[" for "_", escapes, an array's
// "[...]", any letter case) never goes up; the real session goes first.
TEST_F(OturumTest, CerezBasligiOturumGibiOkunanAdlariAtar) {
  const std::string S = "is_takibi_session=gercek";
  // The escapes are decoded before the comparison: %5F is "_", %2E is "." and %20 or "+" is a
  // space, and each of these then stands for "_".
  const std::vector<std::string> oturum_gibi = {
      "is_takibi_session",       "is_takibi_session ",    " \t is_takibi_session \t",
      "is.takibi.session",       "is takibi session",     "is_takibi session",
      "is[takibi[session",       "is_takibi_session[]",   "is_takibi_session[0]",
      "is_takibi_session[a][b]", "IS_TAKIBI_SESSION",     "Is_Takibi_Session",
      "IS.Takibi SESSION",       "is%5Ftakibi%5fsession", "is%2etakibi%2Esession",
      "is+takibi+session",       "is%20takibi_session",
  };
  // Near misses that must still go up: a character too many or too few, "-" in place of "_", a "]"
  // that nothing opened, and escapes that are cut short and so stand for themselves.
  const std::vector<std::string> baska = {
      "is_takibi_session_x",
      "xis_takibi_session",
      "is_takibi_sessio",
      "is__takibi_session",
      "is-takibi-session",
      "is_takibi_session]",
      "is%5",
      "is_takibi_session%",
  };
  // Such names are dropped signed out as well; otherwise the page could supply a session where the
  // program has none.
  for (const bool oturumlu : {true, false}) {
    SCOPED_TRACE(oturumlu ? "oturum var" : "oturum yok");
    {
      KilitTut k(ortam_.uyg().oturum_mu);
      if (oturumlu) {
        ortam_.uyg().oturum = "gercek";
      } else {
        ortam_.uyg().oturum.reset();
      }
    }
    const std::string on = oturumlu ? S + "; " : "";
    // The name stands between two ordinary pairs, so the result also shows that both neighbours
    // survive.
    for (const auto& ad : oturum_gibi) {
      EXPECT_TRUE(oturum_adi_gibi(ad)) << ad;
      EXPECT_EQ(cerez_basligi(ortam_.uyg(), {{"cookie", "a=1; " + ad + "=sahte; b=2"}}),
                on + "a=1; b=2")
          << ad;
    }
    for (const auto& ad : baska) {
      EXPECT_FALSE(oturum_adi_gibi(ad)) << ad;
      EXPECT_EQ(cerez_basligi(ortam_.uyg(), {{"cookie", ad + "=1"}}), on + ad + "=1") << ad;
    }
  }
}

TEST_F(OturumTest, MuhurlenemeyenYeniOturumEskiSatiriSiler) {
  oturumu_kur("onceki-kullanici");
  ASSERT_EQ(saklanan(), "onceki-kullanici");
  const auto nesil = ortam_.uyg().oturum_nesli.load();
  if (!ortam_.muhur().muhurlemeyi_boz()) GTEST_SKIP() << "the platform's sealing cannot be broken";

  EXPECT_EQ(oturum_yakala(ortam_.uyg(), "is_takibi_session=yeni-kullanici; Path=/", YIL),
            std::nullopt);
  ortam_.sirayi_bekle();

  EXPECT_EQ(ortam_.oturum(), "yeni-kullanici");
  EXPECT_EQ(ortam_.uyg().oturum_nesli.load(), nesil + 1);
  EXPECT_FALSE(ayar_oku(ortam_.vt(), "oturum"));
  // One line, with the sealing's reason after it.
  const auto g = ortam_.gunluk();
  ASSERT_EQ(g.size(), 1u);
  const std::string onek = "oturum şifrelenemedi; yalnız bellekte tutuluyor: ";
  EXPECT_EQ(g[0].rfind(onek, 0), 0u) << g[0];
  EXPECT_GT(g[0].size(), onek.size()) << g[0];
  EXPECT_EQ(cerez_basligi(ortam_.uyg(), {}), "is_takibi_session=yeni-kullanici");
}

// A session change waits for no disk: with the database lock held (a sale's
// commit), it is in memory at once and the next request carries it; the
// sealed row and the cleared partition follow once the lock is free.
TEST_F(OturumTest, VeritabaniKilitliykenOturumDegisimiBeklemez) {
  oturumu_kur("onceki");
  ortam_.sirayi_bekle();
  sayfa_sakla("/market", false);
  test::KilitTutan kilit(ortam_.vt());

  EXPECT_EQ(oturum_yakala(ortam_.uyg(), "is_takibi_session=yeni; Path=/", YIL), std::nullopt);
  EXPECT_EQ(cerez_basligi(ortam_.uyg(), {}), "is_takibi_session=yeni");
  EXPECT_TRUE(kilit.tutuluyor()) << "oturum değişimi veritabanı kilidini bekledi";

  kilit.bitir();
  EXPECT_EQ(saklanan(), "yeni");
  EXPECT_FALSE(onbellekten_oku(ortam_.vt(), "/market"));
}

// Changes queued behind a held lock reach the disk in the order they were
// made: the last one is what the next start finds.
TEST_F(OturumTest, ArdArdaDegisimlerdeSonuncusuDiskteKalir) {
  struct Durum {
    const char* ad;
    std::vector<std::string> cerezler;
    std::optional<std::string> satir;
  };
  const std::vector<Durum> durumlar = {
      {"iki giris", {"is_takibi_session=a", "is_takibi_session=b"}, "b"},
      {"giris sonra cikis", {"is_takibi_session=a", "is_takibi_session=; Max-Age=0"}, std::nullopt},
      {"cikis sonra giris",
       {"is_takibi_session=; Max-Age=0", "is_takibi_session=c", "is_takibi_session=d"},
       "d"},
  };
  for (const auto& d : durumlar) {
    test::VekilOrtami ortam("http://127.0.0.1:9");
    ASSERT_EQ(oturum_yakala(ortam.uyg(), "is_takibi_session=onceki", YIL), std::nullopt);
    ortam.sirayi_bekle();
    {
      test::KilitTutan kilit(ortam.vt());
      for (const auto& c : d.cerezler) EXPECT_EQ(oturum_yakala(ortam.uyg(), c, YIL), std::nullopt);
    }
    ortam.sirayi_bekle();
    EXPECT_EQ(ortam.oturum().value_or(""), d.satir.value_or("")) << d.ad;
    const auto m = ayar_oku(ortam.vt(), "oturum");
    EXPECT_EQ(m ? metin_coz(*m) : std::nullopt, d.satir) << d.ad;
  }
}

TEST_F(OturumTest, GeriYuklemeBozukSatiriSessizceYokSayar) {
  // Without a row there is no session, and that is no error.
  EXPECT_EQ(oturum_geri_yukle(ortam_.vt()), std::nullopt);
  ayar_yaz(ortam_.vt(), "oturum", "base64 değil");
  EXPECT_EQ(oturum_geri_yukle(ortam_.vt()), std::nullopt);
  EXPECT_EQ(ayar_oku(ortam_.vt(), "oturum"), "base64 değil");  // left as it was
  // A properly sealed row written over the broken one is restored as usual.
  ayar_yaz(ortam_.vt(), "oturum", metin_sifrele("abc").deger());
  EXPECT_EQ(oturum_geri_yukle(ortam_.vt()), "abc");
}

// Through the handler against the sample application.
class OturumAkisiTest : public test::OrnekSunuculu<> {
 protected:
  // Signs in with a real form post, so the session comes from the server's set-cookie line and not
  // from the test.
  Yanit giris(test::VekilOrtami& o) {
    return o.iste(Istek{"POST",
                        "velmora://localhost/login",
                        {{"content-type", "application/x-www-form-urlencoded"}},
                        "kullanici=ayse&sifre=1"});
  }
};

TEST_F(OturumAkisiTest, GirisVeCikisOturumParcasiniTemizler) {
  test::VekilOrtami o(sunucu_->adres());
  auto g = giris(o);
  EXPECT_EQ(g.durum, 302);
  EXPECT_EQ(baslik_degeri(g, "location"), "/dashboard");
  // Only the ordinary cookie reaches the web view, without Domain and Secure.
  EXPECT_EQ(baslik_degerleri(g, "set-cookie"), std::vector<std::string>{"tema=acik; Path=/"});
  ASSERT_TRUE(o.oturum());
  EXPECT_EQ(o.uyg().oturum_nesli.load(), 1u);

  EXPECT_EQ(o.sayfa("/market").durum, 200);
  EXPECT_EQ(o.get("/api/urunler").durum, 200);
  EXPECT_EQ(o.get("/_next/static/css/uygulama.css").durum, 200);
  EXPECT_TRUE(o.onbellekte("/market"));
  EXPECT_TRUE(o.onbellekte("/api/urunler"));

  auto c = o.get("/logout");
  EXPECT_EQ(c.durum, 302);
  EXPECT_TRUE(baslik_degerleri(c, "set-cookie").empty());
  EXPECT_EQ(o.oturum(), "");
  EXPECT_EQ(o.uyg().oturum_nesli.load(), 2u);
  EXPECT_FALSE(o.onbellekte("/market"));
  EXPECT_FALSE(o.onbellekte("/api/urunler"));
  EXPECT_TRUE(o.onbellekte("/_next/static/css/uygulama.css"));
  o.sirayi_bekle();
  EXPECT_FALSE(ayar_oku(o.vt(), "oturum"));
  EXPECT_EQ(o.sayfa("/market").durum, 302);  // the server no longer knows us
}

TEST_F(OturumAkisiTest, OturumDegisirkenYoldakiYanitSaklanmaz) {
  test::VekilOrtami o(sunucu_->adres());
  // Control: the same slow page is stored when nothing changes.
  EXPECT_EQ(o.sayfa("/test/yavas?ms=10").durum, 200);
  EXPECT_TRUE(o.onbellekte("/test/yavas?ms=10"));

  auto yavas = std::async(std::launch::async, [&] { return o.sayfa("/test/yavas?ms=600"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(giris(o).durum, 302);
  EXPECT_EQ(yavas.get().durum, 200);
  EXPECT_FALSE(o.onbellekte("/test/yavas?ms=600"));
}

TEST_F(OturumAkisiTest, OturumuAyarlayanYanitSaklanmaz) {
  test::VekilOrtami o(sunucu_->adres());
  const std::string yol =
      "/test/yanit?tur=text/html&govde=hos%20geldin&h=set-cookie:is_takibi_session=s1;%20Path=/";
  auto y = o.sayfa(yol);
  EXPECT_EQ(y.durum, 200);
  EXPECT_EQ(y.govde, "hos geldin");
  EXPECT_EQ(o.oturum(), "s1");
  EXPECT_FALSE(o.onbellekte(yol));
}

TEST_F(OturumAkisiTest, OturumYenidenBaslatmadanSonraSurer) {
  test::GeciciKlasor xdg;
  test::MuhurOrtami muhur(xdg.yol());
  test::OrtamDegiskeni veri("XDG_DATA_HOME", xdg.yol().string());
  test::OrtamDegiskeni sunucu("VELMORA_SUNUCU", sunucu_->adres());
  std::string deger;
  {
    gunluk_sifirla_test();
    kabuk::BosKabuk kabuk;
    KurulumSecenekleri secenekler;
    secenekler.yuva = std::make_shared<UygulamaYuvasi>();
    kabuk.sema_kaydet("velmora", sema_isleyicisi(secenekler.yuva));
    auto uyg = kurulum(kabuk, "0.5.0", secenekler);
    ASSERT_TRUE(uyg) << uyg.hata().mesaj;
    auto g = kabuk.istek("velmora", Istek{"POST", "velmora://localhost/login", {}, "kullanici=ali"})
                 .get();
    ASSERT_EQ(g.durum, 302);
    // The row is written behind the answer; stopping drops what is queued.
    test::sirayi_bekle(*uyg.deger()->calisma);
    // The state lives for the whole process in the program; here the
    // runtime is stopped first so that no task drops the last reference.
    uyg.deger()->calisma->durdur();
    KilitTut k(uyg.deger()->oturum_mu);
    ASSERT_TRUE(uyg.deger()->oturum);
    deger = *uyg.deger()->oturum;
  }
  gunluk_sifirla_test();
  kabuk::BosKabuk kabuk;
  KurulumSecenekleri secenekler;
  secenekler.yuva = std::make_shared<UygulamaYuvasi>();
  kabuk.sema_kaydet("velmora", sema_isleyicisi(secenekler.yuva));
  auto uyg = kurulum(kabuk, "0.5.0", secenekler);
  ASSERT_TRUE(uyg) << uyg.hata().mesaj;
  auto y = kabuk.istek("velmora", Istek{"GET", "velmora://localhost/test/yanki", {}, {}}).get();
  ASSERT_EQ(y.durum, 200);
  const auto j = nlohmann::json::parse(y.govde);
  std::optional<std::string> cerez;
  for (const auto& b : j["basliklar"]) {
    if (b[0] == "cookie") cerez = b[1];
  }
  EXPECT_EQ(cerez, "is_takibi_session=" + deger);
  auto sayfa = kabuk.istek("velmora", Istek{"GET", "velmora://localhost/dashboard", {}, {}}).get();
  EXPECT_EQ(sayfa.durum, 200);
  uyg.deger()->calisma->durdur();
  gunluk_sifirla_test();
}

}  // namespace
}  // namespace velmora
