// The shell's cookie file: what a damaged file does (nothing but an empty
// store and a log line) and how the file is written.
#include "kabuk/cerez_dosyasi.h"

#include <gtest/gtest.h>

#include <limits>

#include "ortak/gecici_klasor.h"
#include "temel/gunluk.h"

namespace velmora::kabuk {
namespace {

namespace fs = std::filesystem;

// In milliseconds. The entries below mostly end at 1900000000000, which is later, so they count as
// live.
constexpr std::int64_t SIMDI = 1'800'000'000'000;  // 2027-01-15

// One entry with `ek` spliced in after its required members.
std::string kayit(const std::string& bitis = "1900000000000", const std::string& ek = "") {
  // The end time goes in without quotes, so a caller can pass any JSON token: a number, null or a
  // quoted string.
  return R"({"ad":"a","deger":"1","yol":"/","bitis":)" + bitis + ek + "}";
}

std::string dizi(const std::string& ic) {
  return "[" + ic + "]";
}

TEST(CerezDosyasi, BozukDosyaTablosu) {
  // The value alone is as long as the limit for a cookie, so an entry that carries it is refused.
  const std::string uzun(CerezKutusu::EN_BUYUK_CEREZ, 'x');
  std::string cok;
  // The <= makes one entry more than the store may hold. The names differ, so the entries cannot
  // be taken for repeats of one cookie.
  for (std::size_t i = 0; i <= CerezKutusu::EN_COK_CEREZ; ++i) {
    // Appended piece by piece: GCC 12 -O3 warns falsely (-Wrestrict) on a + chain.
    if (i) cok += ",";
    cok += R"({"ad":"n)";
    cok += std::to_string(i);
    cok += R"(","deger":"1","yol":"/","bitis":1900000000000})";
  }
  // Each text must be refused as a whole. The numbers sit around the edges of the integer types:
  // 9223372036854775807 is the largest int64, the row after it is one more, and
  // 18446744073709551615 is the largest uint64. Others are fractions, negatives or past
  // EN_GEC_CEREZ_ZAMANI by one. Separators inside a name, value or path are refused too, because a
  // value such as "1; is_takibi_session=x" would read as two cookies in a header. The row with
  // ",[]" shows that one bad entry spoils a good neighbour.
  const std::vector<std::string> bozuklar = {
      "",
      "[",
      "{}",
      "null",
      "[1]",
      R"(["x"])",
      dizi(kayit()) + " x",
      dizi(kayit("9223372036854775807")),
      dizi(kayit("9223372036854775808")),
      dizi(kayit("18446744073709551615")),
      dizi(kayit("99999999999999999999999")),
      dizi(kayit("1e30")),
      dizi(kayit("1.5")),
      dizi(kayit("-1")),
      dizi(kayit("-9223372036854775808")),
      dizi(kayit(std::to_string(EN_GEC_CEREZ_ZAMANI + 1))),
      dizi(kayit(R"("1900000000000")")),
      dizi(kayit("null")),
      dizi(kayit("1900000000000", R"(,"olusma":9223372036854775807)")),
      dizi(kayit("1900000000000", R"(,"olusma":9223372036854775806)")),
      dizi(kayit("1900000000000", R"(,"olusma":-5)")),
      dizi(kayit("1900000000000", R"(,"olusma":1e19)")),
      dizi(kayit("1900000000000", R"(,"olusma":"0")")),
      dizi(kayit("1900000000000", R"(,"yalnizHttp":"evet")")),
      dizi(kayit("1900000000000", R"(,"guvenli":1)")),
      dizi(kayit("1900000000000", R"(,"ayniSite":null)")),
      dizi(R"({"deger":"1","yol":"/","bitis":1900000000000})"),
      dizi(R"({"ad":"a","yol":"/","bitis":1900000000000})"),
      dizi(R"({"ad":"a","deger":"1","bitis":1900000000000})"),
      dizi(R"({"ad":"a","deger":"1","yol":"/"})"),
      dizi(R"({"ad":1,"deger":"1","yol":"/","bitis":1900000000000})"),
      dizi(R"({"ad":"","deger":"1","yol":"/","bitis":1900000000000})"),
      dizi(R"({"ad":"a=b","deger":"1","yol":"/","bitis":1900000000000})"),
      dizi(R"({"ad":"a;b","deger":"1","yol":"/","bitis":1900000000000})"),
      dizi(R"({"ad":"a","deger":"1; is_takibi_session=x","yol":"/","bitis":1900000000000})"),
      dizi(R"({"ad":"a","deger":"1","yol":"kotu","bitis":1900000000000})"),
      dizi(R"({"ad":"a","deger":"1","yol":"","bitis":1900000000000})"),
      dizi(R"({"ad":"a","deger":"1","yol":"/a;b","bitis":1900000000000})"),
      dizi(R"({"ad":"a","deger":")" + uzun + R"(","yol":"/","bitis":1900000000000})"),
      dizi(kayit() + ",[]"),
      dizi(cok),
      "[\"\xFF\"]",
      std::string(EN_BUYUK_CEREZ_DOSYASI + 1, ' '),
  };
  for (const auto& metin : bozuklar) {
    const auto s = cerez_dosyasi_oku(metin, SIMDI);
    EXPECT_FALSE(s) << metin.substr(0, 200);
    // EXPECT_FALSE does not stop the loop, so the error is asked for only when there is one.
    if (!s) {
      EXPECT_FALSE(s.hata().mesaj.empty());
    }
  }
}

TEST(CerezDosyasi, OkunanlarTablosu) {
  struct Durum {
    std::string metin;
    std::vector<std::string> adlar;  // cookies read, in order
  };
  // These mark the accepted side of the limits: the latest allowed time itself is fine, "olusma"
  // and the flags may be missing, and an unknown member such as "baska" is ignored whatever it
  // holds. An end time equal to now already counts as ended, so that entry is dropped without an
  // error.
  const std::vector<Durum> durumlar = {
      {"[]", {}},
      {" [ ] \n", {}},
      {dizi(kayit()), {"a"}},
      {dizi(kayit(std::to_string(EN_GEC_CEREZ_ZAMANI), R"(,"olusma":253402300799999)")), {"a"}},
      {dizi(kayit("1900000000000", R"(,"olusma":0,"yalnizHttp":true,"guvenli":false,)"
                                   R"("ayniSite":"Lax","baska":[1,{"x":null}])")),
       {"a"}},
      // Ended by now: skipped, the file is not damaged.
      {dizi(kayit(std::to_string(SIMDI)) + "," + R"({"ad":"b","deger":"","yol":"/x","bitis":0})"),
       {}},
      {dizi(kayit() + "," + R"({"ad":"b","deger":"2","yol":"/x","bitis":1900000000001})"),
       {"a", "b"}},
  };
  for (const auto& d : durumlar) {
    const auto s = cerez_dosyasi_oku(d.metin, SIMDI);
    // Stops here on failure, since the loop below reads the value.
    ASSERT_TRUE(s) << d.metin << ": " << s.hata().mesaj;
    std::vector<std::string> adlar;
    for (const auto& c : s.deger()) adlar.push_back(c.ad);
    EXPECT_EQ(adlar, d.adlar) << d.metin;
  }
  // The tables compare names only; this entry checks that the times and flags arrive in their
  // fields.
  const auto tam = cerez_dosyasi_oku(
      dizi(kayit("1900000000000", R"(,"olusma":5,"yalnizHttp":true,"guvenli":true,)"
                                  R"("ayniSite":"Strict")")),
      SIMDI);
  ASSERT_TRUE(tam);
  const Cerez& c = tam.deger().at(0);
  EXPECT_EQ(c.bitis, 1'900'000'000'000);
  EXPECT_EQ(c.olusma, 5);
  EXPECT_TRUE(c.yalniz_http);
  EXPECT_TRUE(c.guvenli);
  EXPECT_EQ(c.ayni_site, "Strict");
}

// The latest times the file allows, and even the store's own extremes, keep
// its arithmetic in range when cookies are set afterwards.
TEST(CerezDosyasi, EnGecZamanlarlaSonrakiCerezler) {
  // Both times are the latest allowed, so "a" was created far after SIMDI as far as the store can
  // tell.
  auto s = cerez_dosyasi_oku(dizi(kayit(std::to_string(EN_GEC_CEREZ_ZAMANI),
                                        R"(,"olusma":)" + std::to_string(EN_GEC_CEREZ_ZAMANI))),
                             SIMDI);
  ASSERT_TRUE(s);
  CerezKutusu k;
  k.yukle(std::move(s).deger(), SIMDI);
  EXPECT_TRUE(k.ayarla("b=2; Max-Age=100", "/", SIMDI, true));
  EXPECT_TRUE(k.ayarla("c=3", "/", SIMDI, true));
  // With equal paths the header follows creation time. "b" and "c" are set at SIMDI, long before
  // the stored time of "a", yet must come after it, so the store cannot simply use the clock.
  EXPECT_EQ(k.baslik("/", SIMDI, true), "a=1; b=2; c=3");

  Cerez uc;
  uc.ad = "u";
  uc.deger = "1";
  uc.yol = "/";
  // Goes straight to yukle, past the limits of the file reader. One more than this value does not
  // fit in int64, so a creation time taken as "last plus one" would overflow here.
  uc.bitis = std::numeric_limits<std::int64_t>::max();
  uc.olusma = std::numeric_limits<std::int64_t>::max();
  CerezKutusu k2;
  k2.yukle({uc}, SIMDI);
  EXPECT_TRUE(k2.ayarla("v=2", "/", SIMDI, true));
  EXPECT_EQ(k2.boyut(), 2u);
}

class CerezDosyasiDiskte : public ::testing::Test {
 protected:
  // The log is pinned to a file in the test's own folder, so a test can read what was logged or
  // see that nothing was.
  void SetUp() override {
    gunluk_sifirla_test();
    gunluk_yolunu_sabitle(k_.yol() / "velmora.log");
  }
  // Runs before k_ is destroyed, so the log lets go of the path while the folder still exists.
  void TearDown() override { gunluk_sifirla_test(); }

  fs::path dosya() const { return k_.yol() / "cerezler.json"; }
  std::string gunluk() const { return test::dosya_oku(k_.yol() / "velmora.log"); }

  test::GeciciKlasor k_;
};

TEST_F(CerezDosyasiDiskte, BozukDosyaBosKutuVeGunlukSatiri) {
  const std::vector<std::string> bozuklar = {
      "{bozuk",
      dizi(kayit("1900000000000", R"(,"olusma":9223372036854775806)")),
      dizi(kayit("1e300")),
      std::string(EN_BUYUK_CEREZ_DOSYASI + 1, ' '),
  };
  for (const auto& metin : bozuklar) {
    // Each round starts without a log, so the line count below belongs to this text alone.
    fs::remove(k_.yol() / "velmora.log");
    test::dosya_yaz(dosya(),
                    dizi(R"({"ad":"iyi","deger":"1","yol":"/","bitis":1900000000000},)") + metin);
    // Only the oversized text is longer than 100 bytes; the longest of the others has 85. It is
    // written alone, which makes the file exactly one byte too large.
    if (metin.size() > 100) test::dosya_yaz(dosya(), metin);
    CerezKutusu kutu;
    cerez_dosyasini_yukle(kutu, dosya(), SIMDI);
    EXPECT_EQ(kutu.boyut(), 0u) << metin.substr(0, 100);
    const auto g = gunluk();
    EXPECT_NE(g.find(" çerez dosyası okunamadı; çerezler boş başlıyor: "), std::string::npos) << g;
    // One failure gives one line, so the reason in the message must not bring a line break of its
    // own.
    EXPECT_EQ(std::count(g.begin(), g.end(), '\n'), 1) << g;
    // The store keeps working.
    EXPECT_TRUE(kutu.ayarla("yeni=1", "/", SIMDI, true));
    EXPECT_EQ(kutu.baslik("/", SIMDI, true), "yeni=1");
  }

  // A folder in the file's place is unreadable, not a crash.
  fs::remove(dosya());
  fs::create_directory(dosya());
  fs::remove(k_.yol() / "velmora.log");
  CerezKutusu kutu;
  cerez_dosyasini_yukle(kutu, dosya(), SIMDI);
  EXPECT_EQ(kutu.boyut(), 0u);
  EXPECT_NE(gunluk().find("çerez dosyası okunamadı"), std::string::npos);
}

// A missing file is an ordinary start, unlike a damaged one: the store is empty and no log file
// appears.
TEST_F(CerezDosyasiDiskte, EksikDosyaSessizce) {
  CerezKutusu kutu;
  cerez_dosyasini_yukle(kutu, dosya(), SIMDI);
  EXPECT_EQ(kutu.boyut(), 0u);
  EXPECT_FALSE(fs::exists(k_.yol() / "velmora.log"));
}

TEST_F(CerezDosyasiDiskte, YazilirVeGeriOkunur) {
  CerezKutusu kutu;
  kutu.ayarla("kalir=1; Max-Age=3600; HttpOnly; SameSite=Lax", "/", SIMDI, true);
  kutu.ayarla("yolda=2; Path=/panel; Expires=Fri, 01 Jan 2100 00:00:00 GMT", "/", SIMDI, true);
  // Without Max-Age or Expires this cookie lasts for the session only and must be missing from the
  // file.
  kutu.ayarla("gecici=3", "/", SIMDI, true);
  // Bytes that are not UTF-8 could not come back as they are: left out,
  // and nothing throws.
  kutu.ayarla("bozuk=\xFF; Max-Age=3600", "/", SIMDI, true);

  test::dosya_yaz(dosya(), "[]");  // an older file is replaced
  const auto s = cerez_dosyasini_yaz(kutu, dosya(), SIMDI);
  ASSERT_TRUE(s) << s.hata().mesaj;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dosya())));
  std::vector<std::string> adlar;
  for (const auto& e : fs::directory_iterator(k_.yol())) adlar.push_back(e.path().filename().string());
  // The exact list also shows that writing logged nothing, since the log would lie in the same
  // folder.
  EXPECT_EQ(adlar, std::vector<std::string>{"cerezler.json"});  // no temporary file left

  CerezKutusu geri;
  cerez_dosyasini_yukle(geri, dosya(), SIMDI + 1000);
  // The longer path comes first, so "yolda" precedes the earlier "kalir". One second has passed,
  // well inside the 3600 of Max-Age.
  EXPECT_EQ(geri.baslik("/panel", SIMDI + 1000, true), "yolda=2; kalir=1");
  // Empty for two reasons: "kalir" is HttpOnly and hidden from a document, and "yolda" belongs to
  // /panel.
  EXPECT_EQ(geri.baslik("/", SIMDI + 1000, false), "");
  EXPECT_FALSE(fs::exists(k_.yol() / "velmora.log"));

  // A missing file is created.
  fs::remove(dosya());
  ASSERT_TRUE(cerez_dosyasini_yaz(kutu, dosya(), SIMDI));
  // Loads into a store that already holds both cookies; the same header as before shows that they
  // are not doubled.
  cerez_dosyasini_yukle(geri, dosya(), SIMDI + 1000);
  EXPECT_EQ(geri.baslik("/panel", SIMDI + 1000, true), "yolda=2; kalir=1");
}

}  // namespace
}  // namespace velmora::kabuk
