// The page script is a JavaScript file of its own, embedded at build time:
// node accepts its syntax, and the program carries it byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "kabuk/gtk_ic_linux.h"
#include "ortak/gecici_klasor.h"
#include "ortak/komut.h"

namespace velmora {
namespace {

const std::string YAMA = std::string(VELMORA_KAYNAK_KOKU) + "/src/kabuk/sayfa_yamasi_linux.js";

TEST(SayfaYamasi, NodeSozdizimiKabulEder) {
  const auto r = test::komut_calistir({"node", "--check", YAMA});
  ASSERT_NE(r.kod, -1) << "node bitmedi";
  EXPECT_EQ(r.kod, 0) << r.hata_cikti;
  EXPECT_EQ(r.cikti + r.hata_cikti, "");
}

TEST(SayfaYamasi, GomuluMetinDosyaninKendisi) {
  const std::string dosya = test::dosya_oku(YAMA);
  ASSERT_FALSE(dosya.empty());
  EXPECT_EQ(std::string(kabuk::sayfa_yamasi()), dosya);
}

}  // namespace
}  // namespace velmora
