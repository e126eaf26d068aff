// The cookie file is written for its owner alone, whatever the file had
// before and whatever the umask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kabuk/cerez_dosyasi.h"
#include "ortak/gecici_klasor.h"

namespace velmora::kabuk {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t SIMDI = 1'800'000'000'000;  // 2027-01-15

mode_t kip(const fs::path& p) {
  struct stat bilgi {};
  EXPECT_EQ(lstat(p.c_str(), &bilgi), 0);
  EXPECT_TRUE(S_ISREG(bilgi.st_mode));
  return bilgi.st_mode & 07777;
}

TEST(CerezDosyasiIzinleri, YalnizSahibineYazilir) {
  test::GeciciKlasor k;
  const fs::path dosya = k.yol() / "cerezler.json";
  CerezKutusu kutu;
  kutu.ayarla("kalir=1; Max-Age=3600", "/", SIMDI, true);

  // An older file with the default mode, and a permissive umask.
  test::dosya_yaz(dosya, "[]");
  fs::permissions(dosya, fs::perms(0644));
  const mode_t eski = umask(0);
  const auto s = cerez_dosyasini_yaz(kutu, dosya, SIMDI);
  umask(eski);
  ASSERT_TRUE(s) << s.hata().mesaj;
  EXPECT_EQ(kip(dosya), 0600u);

  // A missing file is created the same way.
  fs::remove(dosya);
  ASSERT_TRUE(cerez_dosyasini_yaz(kutu, dosya, SIMDI));
  EXPECT_EQ(kip(dosya), 0600u);
}

}  // namespace
}  // namespace velmora::kabuk
