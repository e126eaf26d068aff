// The connection script is a JavaScript file of its own, embedded at build
// time and called with the flag's value when a document starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ortak/gecici_klasor.h"
#include "vekil/sayfa_kanali.h"

namespace velmora {
namespace {

const std::string BETIK = std::string(VELMORA_KAYNAK_KOKU) + "/src/vekil/baglanti_betigi.js";

std::string node_denetle(const std::string& dosya) {
  const std::string komut = "node --check '" + dosya + "' 2>&1";
  FILE* p = popen(komut.c_str(), "r");
  if (!p) return "popen";
  std::string cikti;
  char tampon[256];
  std::size_t n;
  while ((n = std::fread(tampon, 1, sizeof tampon, p)) > 0) cikti.append(tampon, n);
  if (pclose(p) != 0 && cikti.empty()) cikti = "çıkış kodu";
  return cikti;
}

TEST(BaglantiBetigi, GomuluMetinDosyaninKendisiIlkDegerleCagrilir) {
  const std::string dosya = test::dosya_oku(BETIK);
  ASSERT_FALSE(dosya.empty());
  EXPECT_EQ(baglanti_belge_betigi(true), dosya + "(true);");
  EXPECT_EQ(baglanti_belge_betigi(false), dosya + "(false);");
}

TEST(BaglantiBetigi, NodeSozdizimiKabulEder) {
  EXPECT_EQ(node_denetle(BETIK), "");
  // What a document gets: the file called with the flag.
  test::GeciciKlasor k;
  test::dosya_yaz(k.yol() / "belge.js", baglanti_belge_betigi(false));
  EXPECT_EQ(node_denetle((k.yol() / "belge.js").string()), "");
}

}  // namespace
}  // namespace velmora
