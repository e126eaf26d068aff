// The data folder's files on Windows: the profile's access list does the
// guarding, so the calls only check kinds and create what is missing.
#include <gtest/gtest.h>

#include <fstream>

#include "ortak/gecici_klasor.h"
#include "temel/ozel_dosya.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(OzelDosyaWindows, KlasorVeDosyaTurleri) {
  test::GeciciKlasor k;
  fs::create_directory(k.yol() / "klasör");
  EXPECT_TRUE(klasoru_ozel_yap(k.yol()));
  EXPECT_FALSE(klasoru_ozel_yap(k.yol() / "yok"));

  EXPECT_TRUE(dosyayi_ozel_yap(k.yol() / "yok", false));
  EXPECT_FALSE(fs::exists(k.yol() / "yok"));
  EXPECT_TRUE(dosyayi_ozel_yap(k.yol() / "yeni", true));
  EXPECT_TRUE(fs::is_regular_file(k.yol() / "yeni"));
  EXPECT_FALSE(dosyayi_ozel_yap(k.yol() / "klasör", false));
  EXPECT_FALSE(dosyayi_ozel_yap(k.yol() / "klasör", true));
}

TEST(OzelDosyaWindows, TurkceAdlaEklerVeBastanYazar) {
  test::GeciciKlasor k;
  const fs::path yol = k.yol() / u8"günlük-Şükrü.log";
  // The third open finds 14 bytes, over its limit of 13: emptied first.
  for (const std::uintmax_t sinir : {100u, 100u, 13u}) {
    std::FILE* f = ozel_dosya_ac(yol, sinir);
    ASSERT_NE(f, nullptr);
    std::fputs("satır\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(test::dosya_oku(yol), "satır\n");
}

}  // namespace
}  // namespace velmora
