/*
 * Exercises the two steps of an update check that need no network: filling the placeholders of the
 * feed address, and turning the feed's JSON answer into an optional update. Both depend on the
 * platform, whose installation kind may be unset. Most answers are read through one helper that
 * fixes the running version at 0.5.0 and expects a readable answer, so an empty result there means
 * "no update". The error cases call the reader directly and compare whole messages.
 */
#include "guncelleme/besleme.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

const PlatformKimligi APPIMAGE{"linux", "x86_64", "appimage"};
// With no kind set, answers are looked up by the general platform key, and the address gets
// "unknown".
const PlatformKimligi BILINMEYEN{"linux", "x86_64", std::nullopt};

TEST(BeslemeAdresiTest, YerTutucularYazildigiGibiVeKodluHaliyleDegisir) {
  EXPECT_EQ(
      besleme_adresi("https://s/api/indir/guncelleme?surum={{current_version}}", "0.5.0", APPIMAGE),
      "https://s/api/indir/guncelleme?surum=0.5.0");
  // Both spellings may be mixed in one address, in the path as well as the query: %7B%7B stands
  // for {{ and %7D%7D for }}.
  EXPECT_EQ(besleme_adresi("https://s/%7B%7Btarget%7D%7D/{{arch}}/%7B%7Bbundle_type%7D%7D"
                           "?v=%7B%7Bcurrent_version%7D%7D&t={{target}}&b={{bundle_type}}",
                           "0.5.0", APPIMAGE),
            "https://s/linux/x86_64/appimage?v=0.5.0&t=linux&b=appimage");
  EXPECT_EQ(besleme_adresi("https://s/{{bundle_type}}", "0.5.0", BILINMEYEN), "https://s/unknown");
  // A value is a query value, not syntax: "+" would read as a space.
  EXPECT_EQ(besleme_adresi("https://s/?surum={{current_version}}", "1.0.0-rc.1+b&x", APPIMAGE),
            "https://s/?surum=1.0.0-rc.1%2Bb%26x");
}

// A read error fails the test without stopping it and then returns nullopt, the same as an answer
// that offers nothing. Callers that need an update must therefore assert on the result before
// using it.
std::optional<Guncelleme> oku_tamam(const std::string& govde, const PlatformKimligi& p) {
  auto s = besleme_cevabini_oku(govde, *surum_coz("0.5.0"), p);
  EXPECT_TRUE(s) << govde << ": " << (s ? "" : s.hata().mesaj);
  return s ? s.deger() : std::nullopt;
}

TEST(BeslemeCevabiTest, PlatformAnahtarlariSirayla) {
  const std::string govde = R"({"version":"0.6.0","platforms":{
      "linux-x86_64":{"url":"https://s/genel","signature":"G"},
      "linux-x86_64-appimage":{"url":"https://s/appimage","signature":"A"},
      "windows-x86_64":{"url":"https://s/win","signature":"W"}}})";
  auto a = oku_tamam(govde, APPIMAGE);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->adres, "https://s/appimage");
  EXPECT_EQ(a->imza, "A");
  auto b = oku_tamam(govde, BILINMEYEN);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->adres, "https://s/genel");
  // A kind without a key of its own falls back to "linux-x86_64"; it does not borrow the AppImage
  // entry.
  auto c = oku_tamam(govde, PlatformKimligi{"linux", "x86_64", "deb"});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->adres, "https://s/genel");
}

TEST(BeslemeCevabiTest, WindowsAnahtarlariKurulumTurundenSonraGenel) {
  const std::string uclu = R"({"version":"0.6.0","platforms":{
      "windows-x86_64":{"url":"https://s/genel","signature":"G"},
      "windows-x86_64-nsis":{"url":"https://s/setup.exe","signature":"N"},
      "windows-x86_64-msi":{"url":"https://s/paket.msi","signature":"M"},
      "linux-x86_64":{"url":"https://s/linux","signature":"L"}}})";
  const std::string genel_yalniz =
      R"({"version":"0.6.0","platforms":{"windows-x86_64":{"url":"https://s/genel","signature":"G"}}})";
  const struct {
    // A reference, so both answer texts must outlive the table.
    const std::string& govde;
    std::optional<std::string> tur;
    const char* adres;
  } durumlar[] = {
      {uclu, "nsis", "https://s/setup.exe"},      // the kind's own key first
      {uclu, "msi", "https://s/paket.msi"},       // likewise for the MSI package
      {uclu, std::nullopt, "https://s/genel"},    // an unknown kind: the general key
      {genel_yalniz, "msi", "https://s/genel"},   // no key of the kind: the general one
      {genel_yalniz, "nsis", "https://s/genel"},  // likewise
  };
  for (const auto& d : durumlar) {
    auto g = oku_tamam(d.govde, PlatformKimligi{"windows", "x86_64", d.tur});
    ASSERT_TRUE(g) << d.tur.value_or("unknown");
    EXPECT_EQ(g->adres, d.adres) << d.tur.value_or("unknown");
  }
}

TEST(BeslemeCevabiTest, UstDuzeyAdresVeNotlar) {
  auto g = oku_tamam(
      R"({"version":"0.6.0","notes":"Yenilikler","pub_date":"2026-01-01T00:00:00Z","url":"https://s/f","signature":"S"})",
      BILINMEYEN);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->surum, "0.6.0");
  EXPECT_EQ(g->notlar, "Yenilikler");
  EXPECT_EQ(g->adres, "https://s/f");
  EXPECT_EQ(g->imza, "S");
  // A null "notes" counts as absent, whereas a number there is an error, as the error cases show.
  auto n = oku_tamam(R"({"version":"0.6.0","notes":null,"url":"u","signature":"S"})", BILINMEYEN);
  ASSERT_TRUE(n);
  EXPECT_FALSE(n->notlar);
}

TEST(BeslemeCevabiTest, EsitYaDaDusukSurumGuncellemeDegil) {
  // These answers carry neither url nor signature, so the version has to be compared before those
  // fields are required; otherwise the helper would report an error. 0.5.0-rc.1 is a pre-release
  // and sorts below 0.5.0.
  for (const char* s : {"0.5.0", "0.4.9", "0.5.0-rc.1"}) {
    EXPECT_FALSE(oku_tamam(std::string(R"({"version":")") + s + R"("})", APPIMAGE)) << s;
  }
  // Build metadata takes part in the comparison: 0.5.0+1 counts as newer than 0.5.0, although
  // semantic versioning gives both the same precedence.
  EXPECT_TRUE(oku_tamam(R"({"version":"0.5.0+1","url":"u","signature":"s"})", APPIMAGE));
}

TEST(BeslemeCevabiTest, Hatalar) {
  const char* const URL = "the `url` field was not set on the updater response";
  const char* const IMZA = "the `signature` field was not set on the updater response";
  // An empty or non-text url is reported like a missing one, and so is a platform list without a
  // matching key. "v0.6.0" lacks url and signature too, yet the version is what gets reported,
  // because it is judged first.
  const std::pair<const char*, std::string> durumlar[] = {
      {R"({"version":"0.6.0","signature":"S"})", URL},
      {R"({"version":"0.6.0","url":"","signature":"S"})", URL},
      {R"({"version":"0.6.0","url":5,"signature":"S"})", URL},
      {R"({"version":"0.6.0","url":"u"})", IMZA},
      {R"({"version":"0.6.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})", URL},
      {R"({"version":"0.6.0","platforms":{"linux-x86_64":{"url":"u"}}})", IMZA},
      {R"({"url":"u","signature":"s"})", "the `version` field was not set on the updater response"},
      {R"({"version":"v0.6.0"})",
       "the `version` field of the updater response is not a semantic version: v0.6.0"},
      {R"({"version":"0.6.0","notes":3,"url":"u","signature":"s"})",
       "the `notes` field of the updater response is not a text"},
      {R"([1,2])", "the updater response is not a JSON object"},
      {"<html>", "the updater response is not a JSON object"},
  };
  for (const auto& [govde, mesaj] : durumlar) {
    auto s = besleme_cevabini_oku(govde, *surum_coz("0.5.0"), BILINMEYEN);
    ASSERT_FALSE(s) << govde;
    EXPECT_EQ(s.hata().mesaj, mesaj) << govde;
  }
}

}  // namespace
}  // namespace velmora
