// The injection script, run by a real script engine (node) against a stub
// window: the detail must arrive byte for byte.
#include <gtest/gtest.h>

#include <fstream>

#include "ortak/gecici_klasor.h"
#include "ortak/komut.h"
#include "vekil/sayfa_kanali.h"

namespace velmora {
namespace {

// Writes the stub and the script to a temporary file, runs it in node and returns what it printed.
// A failed run comes back as text, for example "<çıkış 3>" when the event type or the detail's
// type is wrong, so it shows up as a plain mismatch.
std::string node_ile_detay(const std::string& betik) {
  test::GeciciKlasor k;
  const auto dosya = k.yol() / "betik.js";
  test::dosya_yaz(
      dosya,
      "class CustomEvent { constructor(t, o) { this.type = t; this.detail = o.detail; } }\n"
      "const window = { dispatchEvent(e) {\n"
      "  if (e.type !== 'velmora-barkod' || typeof e.detail !== 'string') process.exit(3);\n"
      "  process.stdout.write(Buffer.from(e.detail, 'utf8')); } };\n" +
          betik + ";\n");
  const auto r = test::komut_calistir({"node", test::ev_yolu(dosya.string())});
  return r.kod == 0 ? r.cikti : "<çıkış " + std::to_string(r.kod) + ">";
}

TEST(BarkodBetigi, BicimiSabit) {
  EXPECT_EQ(barkod_betigi("4006381333931"),
            "window.dispatchEvent(new CustomEvent('velmora-barkod',{detail:\"4006381333931\"}))");
  // The quote and the backslash each gain a backslash inside the literal.
  EXPECT_EQ(barkod_betigi("a\"b\\c"),
            R"js(window.dispatchEvent(new CustomEvent('velmora-barkod',{detail:"a\"b\\c"})))js");
  EXPECT_EQ(barkod_betigi("Fiş ğ"),
            "window.dispatchEvent(new CustomEvent('velmora-barkod',{detail:\"Fiş ğ\"}))");
}

TEST(BarkodBetigi, DetaySayfayaDegismedenUlasir) {
  // Quotes and brackets that would end the literal early if left bare, the line separators U+2028
  // and U+2029, closing script tags, and characters of two to four bytes.
  const std::vector<std::string> taramalar = {
      "4006381333931",
      "a\"b\\c",
      "'); alert(1); ('",
      "\"}));window.x=1;//",
      "x\xE2\x80\xA8y\xE2\x80\xA9z",
      "</script><script>",
      "Fiş İ ğ \xEF\xBF\xBD 😀",
  };
  for (const auto& t : taramalar) EXPECT_EQ(node_ile_detay(barkod_betigi(t)), t);
}

}  // namespace
}  // namespace velmora
