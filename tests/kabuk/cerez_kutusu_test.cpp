// The shell's cookie store, without a display.
#include "kabuk/cerez_dosyasi.h"
#include "kabuk/cerez_kutusu.h"

#include <gtest/gtest.h>

#include "kabuk/dil.h"
#include "kabuk/yonlendirme.h"

namespace velmora::kabuk {
namespace {

// In milliseconds, as are the offsets added to it: SIMDI + 10'000 is ten seconds later.
constexpr std::int64_t SIMDI = 1'800'000'000'000;  // 2027-01-15

TEST(CerezTarihi, BicimlerOkunur) {
  struct D {
    const char* metin;
    // An optional, because 0 is a real answer: the first moment of 1970 must differ from a date
    // that cannot be read.
    std::optional<std::int64_t> ms;
  } tablo[] = {
      {"Wed, 21 Oct 2015 07:28:00 GMT", 1445412480000},
      {"Wednesday, 21-Oct-15 07:28:00 GMT", 1445412480000},
      {"Wed Oct 21 07:28:00 2015", 1445412480000},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Fri, 01 Jan 2100 00:00:00 GMT", 4102444800000},
      {"21 Oct 2015", std::nullopt},
      {"Wed, 32 Oct 2015 07:28:00 GMT", std::nullopt},
      {"Wed, 21 Oct 2015 24:00:00 GMT", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& d : tablo) EXPECT_EQ(cerez_tarihi_coz(d.metin), d.ms) << d.metin;
}

TEST(CerezKutusu, YolUyumuVeSira) {
  CerezKutusu k;
  EXPECT_TRUE(k.ayarla("a=1; Path=/", "/x", SIMDI, true));
  EXPECT_TRUE(k.ayarla("b=2; Path=/api", "/x", SIMDI + 1, true));
  EXPECT_TRUE(k.ayarla("c=3", "/api/siparis/1", SIMDI + 2, true));  // default path /api/siparis
  EXPECT_EQ(k.baslik("/", SIMDI, true), "a=1");
  // The longer path goes first although "a" is older.
  EXPECT_EQ(k.baslik("/api", SIMDI, true), "b=2; a=1");
  // A path matches only at a slash or at its full length, so /api covers /api/siparis but not
  // /apix. The same rule keeps "c" away from /api/siparisler below.
  EXPECT_EQ(k.baslik("/apix", SIMDI, true), "a=1");
  EXPECT_EQ(k.baslik("/api/siparis/9", SIMDI, true), "c=3; b=2; a=1");
  EXPECT_EQ(k.baslik("/api/siparisler", SIMDI, true), "b=2; a=1");
}

// The last argument tells who is asking: true for HTTP, false for the document. A document can
// neither see an HttpOnly cookie, nor overwrite one, nor create one; a refused attempt leaves the
// stored value as it was.
TEST(CerezKutusu, HttpOnlyBelgedenGorunmezVeDegistirilemez) {
  CerezKutusu k;
  EXPECT_TRUE(k.ayarla("oturum=abc; Path=/; HttpOnly", "/", SIMDI, true));
  EXPECT_TRUE(k.ayarla("dil=tr; Path=/", "/", SIMDI, false));
  EXPECT_EQ(k.baslik("/", SIMDI, true), "oturum=abc; dil=tr");
  EXPECT_EQ(k.baslik("/", SIMDI, false), "dil=tr");
  EXPECT_FALSE(k.ayarla("oturum=sahte; Path=/", "/", SIMDI, false));
  EXPECT_FALSE(k.ayarla("yeni=1; Path=/; HttpOnly", "/", SIMDI, false));
  EXPECT_EQ(k.baslik("/", SIMDI, true), "oturum=abc; dil=tr");
}

TEST(CerezKutusu, OmurVeSilme) {
  CerezKutusu k;
  // Max-Age wins over Expires whatever the order.
  k.ayarla("a=1; Max-Age=10; Expires=Thu, 01 Jan 1970 00:00:00 GMT", "/", SIMDI, true);
  k.ayarla("b=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT", "/", SIMDI, true);
  EXPECT_EQ(k.baslik("/", SIMDI + 9'000, true), "a=1; b=1");
  // Max-Age=10 ends at SIMDI + 10'000, and the end itself is already too late; one second earlier
  // the cookie was still sent.
  EXPECT_EQ(k.baslik("/", SIMDI + 10'000, true), "b=1");
  // An expiry in the past or Max-Age 0 deletes.
  EXPECT_TRUE(k.ayarla("b=; Max-Age=0", "/", SIMDI, true));
  // Deleting answers true like any accepted cookie; false is kept for refused ones.
  EXPECT_TRUE(k.ayarla("a=; Expires=Thu, 01 Jan 1970 00:00:00 GMT", "/", SIMDI, true));
  EXPECT_EQ(k.boyut(), 0u);
}

TEST(CerezKutusu, GecersizlerAlinmaz) {
  CerezKutusu k;
  EXPECT_FALSE(k.ayarla("adsiz", "/", SIMDI, true));
  EXPECT_FALSE(k.ayarla("=deger", "/", SIMDI, true));
  // Another host's domain refuses the whole cookie rather than just the attribute. The store's own
  // host passes, even with a leading dot.
  EXPECT_FALSE(k.ayarla("a=1; Domain=ornek.example", "/", SIMDI, true));
  EXPECT_TRUE(k.ayarla("b=1; Domain=.localhost", "/", SIMDI, true));
  // The value fills the limit by itself, so the name takes the cookie past it.
  EXPECT_FALSE(k.ayarla("c=" + std::string(CerezKutusu::EN_BUYUK_CEREZ, 'x'), "/", SIMDI, true));
  // Found by fuzzing: not UTF-8, so not writable to the JSON file (dump threw).
  EXPECT_FALSE(k.ayarla("d=\xC9\xDF; Max-Age=60", "/", SIMDI, false));
  EXPECT_FALSE(k.ayarla("e=1; Path=/\xFF; Max-Age=60", "/", SIMDI, true));
  EXPECT_NO_THROW(cerez_dosyasi_metni(k.kalicilar(SIMDI)));
  // None of the refused cookies left a trace; "b" is the only one stored and so the oldest in the
  // loop below.
  EXPECT_EQ(k.baslik("/", SIMDI, true), "b=1");
  // With "b" already there this makes six too many, so the store has to drop "b" and the first
  // five of these. They share one clock time, so age must come from the order of setting.
  for (std::size_t i = 0; i < CerezKutusu::EN_COK_CEREZ + 5; ++i) {
    std::string c = "n";  // appended: GCC 12 -O3 warns falsely (-Wrestrict) on "n" + ...
    c += std::to_string(i);
    c += "=1";
    k.ayarla(c, "/", SIMDI, true);
  }
  EXPECT_EQ(k.boyut(), CerezKutusu::EN_COK_CEREZ);
  EXPECT_EQ(k.baslik("/", SIMDI, true).find("b=1"), std::string::npos);  // oldest went first
}

TEST(CerezKutusu, YalnizSureliOlanlarKalici) {
  CerezKutusu k;
  k.ayarla("kalir=1; Path=/; Max-Age=3600; HttpOnly; SameSite=Lax", "/", SIMDI, true);
  k.ayarla("gecici=1; Path=/", "/", SIMDI, true);
  const auto kalicilar = k.kalicilar(SIMDI);
  // Only the cookie with Max-Age is handed out for saving; the session cookie stays behind.
  ASSERT_EQ(kalicilar.size(), 1u);
  CerezKutusu yeni;
  yeni.yukle(kalicilar, SIMDI + 1000);
  EXPECT_EQ(yeni.baslik("/", SIMDI + 1000, true), "kalir=1");
  EXPECT_EQ(yeni.baslik("/", SIMDI + 1000, false), "");
  CerezKutusu gec;
  // 3600 seconds are 3'600'000 ms, so this is the exact end: loading drops the cookie, and
  // kalicilar below leaves it out as well.
  gec.yukle(kalicilar, SIMDI + 3'600'000);
  EXPECT_EQ(gec.boyut(), 0u);
  EXPECT_TRUE(k.kalicilar(SIMDI + 3'600'000).empty());
}

// Numbers out of range in a damaged file were undefined behaviour (a double
// past int64 converted; "olusma" + 1 overflowed at the next new cookie); the
// fuzz harness of the file flags both. Such a file is damaged as a whole.
TEST(CerezKutusu, DosyadakiAralikDisiSayilarReddedilir) {
  // A sound entry placed after each bad one: if the reader merely skipped bad entries, the file
  // would load and the check would fail.
  const std::string iyi = R"({"ad":"iyi","deger":"1","yol":"/","bitis":1900000000000,"olusma":5})";
  // The end time 253402300800000 is one millisecond past the latest accepted one, which the entry
  // further down uses. "olusma" may be left out but not be null.
  const std::vector<std::string> bozuklar = {
      R"({"ad":"a","deger":"1","yol":"/","bitis":1900000000000,"olusma":9223372036854775807})",
      R"({"ad":"a","deger":"1","yol":"/","bitis":1e300,"olusma":1})",
      R"({"ad":"a","deger":"1","yol":"/","bitis":18446744073709551615,"olusma":1})",
      R"({"ad":"a","deger":"1","yol":"/","bitis":1900000000000.5,"olusma":1})",
      R"({"ad":"a","deger":"1","yol":"/","bitis":1900000000000,"olusma":-1})",
      R"({"ad":"a","deger":"1","yol":"/","bitis":1900000000000,"olusma":1.5})",
      R"({"ad":"a","deger":"1","yol":"/","bitis":253402300800000,"olusma":1})",
      R"({"ad":"a","deger":"1","yol":"/","bitis":1900000000000,"olusma":null})",
  };
  for (const auto& bozuk : bozuklar) {
    EXPECT_FALSE(cerez_dosyasi_oku("[" + bozuk + "," + iyi + "]", SIMDI)) << bozuk;
  }
  // Without "olusma" an entry still loads, as files of older versions do;
  // a cookie made after it still gets a later creation time.
  auto s = cerez_dosyasi_oku(R"([{"ad":"a","deger":"1","yol":"/","bitis":253402300799999}])", SIMDI);
  ASSERT_TRUE(s);
  CerezKutusu k;
  k.yukle(std::move(s).deger(), SIMDI);
  EXPECT_TRUE(k.ayarla("yeni=1", "/", SIMDI, true));
  // Both cookies have the path "/", so the order shows that "yeni" got the later creation time.
  EXPECT_EQ(k.baslik("/", SIMDI, true), "a=1; yeni=1");
}

TEST(Yonlendirme, YontemKurallari) {
  struct D {
    std::uint16_t durum;
    const char* yontem;
    std::optional<std::string> yeni;
    bool govde;
  } tablo[] = {
      {303, "POST", "GET", false},       {303, "PUT", "GET", false},
      {303, "HEAD", "HEAD", false},      {301, "POST", "GET", false},
      {302, "POST", "GET", false},       {302, "PUT", "PUT", true},
      {301, "GET", "GET", true},         {307, "POST", "POST", true},
      {308, "PUT", "PUT", true},         {200, "GET", std::nullopt, false},
      {304, "GET", std::nullopt, false}, {300, "GET", std::nullopt, false},
  };
  for (const auto& d : tablo) {
    const auto a = yonlendirme_adimi(d.durum, d.yontem);
    ASSERT_EQ(a.has_value(), d.yeni.has_value()) << d.durum << " " << d.yontem;
    // The presence of both sides was just compared, so past this line d.yeni holds a value too.
    if (!a) continue;
    EXPECT_EQ(a->yontem, *d.yeni) << d.durum << " " << d.yontem;
    EXPECT_EQ(a->govde_kalir, d.govde) << d.durum << " " << d.yontem;
  }
}

TEST(KabulDili, YerelAdlarindan) {
  EXPECT_EQ(kabul_dili({"tr_TR.UTF-8", "tr_TR", "tr.UTF-8", "tr", "C"}), "tr-TR,tr;q=0.9");
  // The encoding and the "@euro" part are cut off and repeats are dropped. The plain language
  // follows its regional form even if the list lacks it, as "en" does here. Each further entry
  // weighs 0.1 less: none written for the first, then 0.9, 0.8 and 0.7.
  EXPECT_EQ(kabul_dili({"de_DE@euro", "de", "en_US", "C"}), "de-DE,de;q=0.9,en-US;q=0.8,en;q=0.7");
  EXPECT_EQ(kabul_dili({"C"}), "en-US,en;q=0.9");
  // "C" names no language, so a list with nothing else is treated like an empty one and falls back
  // to English.
  EXPECT_EQ(kabul_dili({}), "en-US,en;q=0.9");
}

}  // namespace
}  // namespace velmora::kabuk
