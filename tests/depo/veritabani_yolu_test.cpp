// Where the database and the log live: any user folder name, and no name
// that would be cut short.
#include "depo/veritabani.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "depo/ayar.h"
#include "temel/gunluk.h"
#include "ortak/gecici_klasor.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The data folder sits in the user's folder, whose name need not fit the
// system's narrow code page (C:\Users\Şükrü on Windows).
TEST(VeritabaniYolu, KullaniciKlasoruTurkceOlabilir) {
  test::GeciciKlasor kok;
  const fs::path klasor = kok.yol() / fs::path(u8"Şükrü Çağ") / "veri";
  fs::create_directories(klasor);

  gunluk_sifirla_test();
  gunluk_yolunu_sabitle(klasor / "velmora.log");
  {
    auto vt = Veritabani::ac(klasor / "velmora.db");
    ASSERT_TRUE(vt) << vt.hata().mesaj;
    ayar_yaz(*vt.deger(), "seri", "değer");
    EXPECT_EQ(ayar_oku(*vt.deger(), "seri"), "değer");
  }
  gunluk_yaz("günlük satırı");
  gunluk_sifirla_test();

  EXPECT_TRUE(fs::is_regular_file(klasor / "velmora.db"));
  const std::string gunluk = test::dosya_oku(klasor / "velmora.log");
  EXPECT_NE(gunluk.find(" günlük satırı\n"), std::string::npos) << gunluk;
  // Nothing was created under a mangled name beside it.
  int girdi = 0;
  for ([[maybe_unused]] const auto& g : fs::directory_iterator(kok.yol())) ++girdi;
  EXPECT_EQ(girdi, 1);
}

}  // namespace
}  // namespace velmora
