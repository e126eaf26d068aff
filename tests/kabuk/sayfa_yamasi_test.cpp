// The page script is a JavaScript file of its own, embedded at build time:
// node accepts its syntax, and the program carries it byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kabuk/gtk_ic_linux.h"
#include "ortak/gecici_klasor.h"

namespace velmora {
namespace {

const std::string YAMA = std::string(VELMORA_KAYNAK_KOKU) + "/src/kabuk/sayfa_yamasi_linux.js";

TEST(SayfaYamasi, NodeSozdizimiKabulEder) {
  const std::string komut = "node --check '" + YAMA + "' 2>&1";
  FILE* p = popen(komut.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string cikti;
  char tampon[256];
  std::size_t n;
  while ((n = std::fread(tampon, 1, sizeof tampon, p)) > 0) cikti.append(tampon, n);
  EXPECT_EQ(pclose(p), 0) << cikti;
  EXPECT_EQ(cikti, "");
}

TEST(SayfaYamasi, GomuluMetinDosyaninKendisi) {
  const std::string dosya = test::dosya_oku(YAMA);
  ASSERT_FALSE(dosya.empty());
  EXPECT_EQ(std::string(kabuk::sayfa_yamasi()), dosya);
}

}  // namespace
}  // namespace velmora
