// The page script is a JavaScript file of its own, embedded at build time:
// node accepts its syntax, the program carries it byte for byte, and the
// origin each shell passes in is what the script compares addresses with.
#include <gtest/gtest.h>

#include <string>

#include "kabuk/sayfa_yamasi.h"
#include "ortak/gecici_klasor.h"
#include "ortak/komut.h"

namespace velmora {
namespace {

const std::string YAMA = std::string(VELMORA_KAYNAK_KOKU) + "/src/kabuk/sayfa_yamasi.js";

TEST(SayfaYamasi, NodeSozdizimiKabulEder) {
  const auto r = test::komut_calistir({"node", "--check", test::ev_yolu(YAMA)});
  ASSERT_NE(r.kod, -1) << "node bitmedi";
  EXPECT_EQ(r.kod, 0) << r.hata_cikti;
  EXPECT_EQ(r.cikti + r.hata_cikti, "");
}

TEST(SayfaYamasi, GomuluMetinDosyaninKendisi) {
  const std::string dosya = test::dosya_oku(YAMA);
  ASSERT_FALSE(dosya.empty());
  EXPECT_EQ(std::string(kabuk::sayfa_yamasi_metni()), dosya);
  EXPECT_EQ(kabuk::sayfa_yamasi("http://velmora.localhost"),
            dosya + "(\"http://velmora.localhost\");");
}

// The script in node against a page of either origin: it installs itself
// only there, and reads document.cookie from that origin's shell path.
TEST(SayfaYamasi, KokeGoreKurulur) {
  struct Durum {
    const char* koken;
    const char* sayfa;
    const char* beklenen;
  };
  const Durum durumlar[] = {
      {"velmora://localhost", "velmora://localhost/a/b", "velmora://localhost/__kabuk/cerez?yol=%2Fa%2Fb"},
      {"http://velmora.localhost", "http://velmora.localhost/a/b",
       "http://velmora.localhost/__kabuk/cerez?yol=%2Fa%2Fb"},
      {"http://velmora.localhost", "https://ornek.example/a", "kurulmadi"},
      {"velmora://localhost", "http://velmora.localhost/a", "kurulmadi"},
  };
  for (const auto& d : durumlar) {
    test::GeciciKlasor k;
    const auto dosya = k.yol() / "sayfa.js";
    // Just enough of a browser for the script to install itself.
    test::dosya_yaz(
        dosya,
        std::string("const location = new URL(") + "'" + d.sayfa + "'" +
            ");\n"
            "let istenen = 'kurulmadi';\n"
            "class XMLHttpRequest { open(y, u) { istenen = u; } send() {} setRequestHeader() {}\n"
            "  getResponseHeader() { return null; } getAllResponseHeaders() { return ''; }\n"
            "  get responseURL() { return ''; } get status() { return 200; } get responseText() { "
            "return ''; } }\n"
            "class Document {}\n const document = new Document();\n"
            "class HTMLFormElement { submit() {} }\n"
            "const window = globalThis; window.addEventListener = () => {};\n"
            "globalThis.self = globalThis; globalThis.navigator = {};\n"
            "globalThis.location = location;\n" +
            kabuk::sayfa_yamasi(d.koken) +
            "\nvoid Object.getOwnPropertyDescriptor(Document.prototype, 'cookie')?.get.call(document);\n"
            "process.stdout.write(istenen);\n");
    const auto r = test::komut_calistir({"node", test::ev_yolu(dosya.string())});
    EXPECT_EQ(r.kod, 0) << d.sayfa << ": " << r.hata_cikti;
    EXPECT_EQ(r.cikti, d.beklenen) << d.koken << " " << d.sayfa;
  }
}

}  // namespace
}  // namespace velmora
