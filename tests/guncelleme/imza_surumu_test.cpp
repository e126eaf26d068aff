/*
 * Pins how a surum: token in a signature's trusted comment ties the signature to the announced
 * version. A comment without the token is accepted, while an empty or repeated token is refused.
 */
#include "guncelleme/imza_surumu.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ImzaSurumu, JetonTablosu) {
  struct Durum {
    std::string yorum;
    std::string duyurulan;
    bool uyar;
  };
  // Only spaces and tabs part the tokens, so a comma or semicolon after 1.2.3 makes the text
  // differ and the row is refused. The name must match exactly and start the token, which is why
  // Surum: and xsurum: count as no token at all.
  const std::vector<Durum> durumlar = {
      // The token names the announced version.
      {"surum:1.2.3", "1.2.3", true},
      {"surum:1.2.3 dosya:x.deb", "1.2.3", true},
      {"dosya:x.deb surum:1.2.3", "1.2.3", true},
      {"timestamp:1700000000\tfile:Velmora.AppImage\tsurum:1.2.3\thashed", "1.2.3", true},
      {"  surum:1.2.3  ", "1.2.3", true},
      {"surum:1.2.3-rc.1+b.5", "1.2.3-rc.1+b.5", true},
      // Another version: exact text, no semantic equivalence.
      {"surum:1.2.3", "99.0.0", false},
      {"surum:1.2.3 dosya:x.deb", "1.2.4", false},
      {"surum:1.2.3+b.1", "1.2.3", false},
      {"surum:1.2.3", "1.2.3+b.1", false},
      {"surum:v1.2.3", "1.2.3", false},
      {"surum:1.2.3,", "1.2.3", false},
      {"surum:1.2.3;dosya:x", "1.2.3", false},
      // No token: accepted as before.
      {"", "1.2.3", true},
      {"timestamp:1 file:x", "1.2.3", true},
      {"Surum:0.1.0", "1.2.3", true},
      {"xsurum:0.1.0", "1.2.3", true},
      {"surum=0.1.0", "1.2.3", true},
      {"sürüm:0.1.0", "1.2.3", true},
      // Malformed: refused whatever is announced.
      {"surum:", "1.2.3", false},
      {"surum: 1.2.3", "1.2.3", false},
      {"surum:1.2.3 surum:1.2.3", "1.2.3", false},
      {"surum:1.2.3 surum:1.2.4", "1.2.3", false},
      {"surum:1.2.4\tsurum:1.2.3", "1.2.3", false},
  };
  for (const auto& d : durumlar) {
    EXPECT_EQ(imza_surume_uyar(d.yorum, d.duyurulan), d.uyar) << d.yorum << " / " << d.duyurulan;
  }
}

// Keeps three outcomes apart: a value, a success holding nullopt when there is no token, and a
// failure when the token is malformed, even if both copies agree.
TEST(ImzaSurumu, JetonDegeri) {
  EXPECT_EQ(imzali_surum("surum:1.2.3 dosya:x.deb").deger(), "1.2.3");
  EXPECT_EQ(imzali_surum("timestamp:1").deger(), std::nullopt);
  EXPECT_FALSE(imzali_surum("surum:"));
  EXPECT_FALSE(imzali_surum("surum:1 surum:1"));
}

}  // namespace
}  // namespace velmora
