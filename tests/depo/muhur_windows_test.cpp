// The Windows sealing (the system's data protection for the user).
#include <gtest/gtest.h>

#include "depo/muhur.h"

namespace velmora {
namespace {

TEST(WindowsMuhurTest, BozukBlobHicbirSeyVermez) {
  auto muhurlu = sifrele("gizli değer");
  ASSERT_TRUE(muhurlu) << muhurlu.hata().mesaj;
  const std::string blob = muhurlu.deger();
  ASSERT_GT(blob.size(), 64u);
  // No row with bytes appended: wine's data protection ignores them.
  std::vector<std::string> bozuklar = {"", blob.substr(0, blob.size() / 2),
                                       blob.substr(0, blob.size() - 1)};
  // The tail holds the cipher text and its signature. Some systems ignore
  // most header bytes, so the header is not where damage is sure to show.
  for (std::size_t geri : {std::size_t{1}, std::size_t{8}, std::size_t{40}}) {
    std::string b = blob;
    b[b.size() - geri] = static_cast<char>(b[b.size() - geri] ^ 0x01);
    bozuklar.push_back(b);
  }
  for (const auto& b : bozuklar) {
    EXPECT_EQ(sifre_coz(b), std::nullopt) << b.size();
    EXPECT_EQ(zarfi_ac("NVS1" + b), std::nullopt) << b.size();
  }
  EXPECT_EQ(sifre_coz(blob), "gizli değer");
}

}  // namespace
}  // namespace velmora
