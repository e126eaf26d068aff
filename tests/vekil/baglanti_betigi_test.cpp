// The connection script is a JavaScript file of its own, embedded at build
// time and called with the flag's value when a document starts.
#include <gtest/gtest.h>

#include <string>

#include "ortak/gecici_klasor.h"
#include "ortak/komut.h"
#include "vekil/sayfa_kanali.h"

namespace velmora {
namespace {

const std::string BETIK = std::string(VELMORA_KAYNAK_KOKU) + "/src/vekil/baglanti_betigi.js";

std::string node_denetle(const std::string& dosya) {
  const auto r = test::komut_calistir({"node", "--check", test::ev_yolu(dosya)});
  const std::string cikti = r.cikti + r.hata_cikti;
  if (r.kod != 0 && cikti.empty()) return "çıkış kodu";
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
