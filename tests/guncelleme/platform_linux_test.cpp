#include "guncelleme/platform.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "guncelleme/http_al.h"
#include "ortak/gecici_klasor.h"
#include "ortak/yerel_http.h"
#include "temel/dosya_degistir.h"

namespace velmora {
namespace {

TEST(PlatformTest, KimlikVeKurulumTuru) {
  unsetenv("APPIMAGE");
  PlatformKimligi p = platform_kimligi();
  EXPECT_EQ(p.hedef, "linux");
  EXPECT_EQ(p.mimari, "x86_64");
  EXPECT_FALSE(p.paket_turu);  // a test program is neither an AppImage nor from the .deb
  setenv("APPIMAGE", "/tmp/Velmora.AppImage", 1);
  EXPECT_EQ(platform_kimligi().paket_turu, "appimage");
  unsetenv("APPIMAGE");
}

TEST(PlatformTest, SnapMagazaSayilir) {
  unsetenv("SNAP");
  EXPECT_FALSE(magaza_kurulumu());
  setenv("SNAP", "", 1);
  EXPECT_FALSE(magaza_kurulumu());
  setenv("SNAP", "/snap/velmora/3", 1);
  EXPECT_TRUE(magaza_kurulumu());
  unsetenv("SNAP");
}

TEST(PlatformTest, DebPaketiVarsayilanIsleyiciyeVerilir) {
  test::GeciciKlasor tmp;
  setenv("TMPDIR", tmp.yol().c_str(), 1);
  std::vector<std::string> acilanlar;
  const std::string paket = std::string("!<arch>\n") + std::string(300, '\0');
  auto s = yukleyiciyi_baslat(paket, PlatformKimligi{"linux", "x86_64", "deb"},
                              KurulumAraclari{"passive", [&](std::string a) -> Sonuc<void> {
                                                acilanlar.push_back(std::move(a));
                                                return {};
                                              }});
  unsetenv("TMPDIR");
  ASSERT_TRUE(s) << s.hata().mesaj;
  ASSERT_EQ(acilanlar.size(), 1u);
  const std::string on = "file://" + tmp.yol().string() + "/velmora-guncelleme-";
  ASSERT_EQ(acilanlar[0].rfind(on, 0), 0u) << acilanlar[0];
  const std::filesystem::path dosya = acilanlar[0].substr(7);
  EXPECT_EQ(dosya.filename(), "velmora-guncelleme.deb");
  EXPECT_EQ(test::dosya_oku(dosya), paket);
}

TEST(PlatformTest, IsleyiciBaslatilamazsaKurulumBasarisiz) {
  auto s =
      yukleyiciyi_baslat("!<arch>\n", PlatformKimligi{"linux", "x86_64", "deb"},
                         KurulumAraclari{"passive", [](std::string) -> Sonuc<void> {
                                           return hata(Hata::Tur::Sistem, "cannot start xdg-open");
                                         }});
  ASSERT_FALSE(s);
  EXPECT_EQ(s.hata().mesaj, "cannot start xdg-open");
}

TEST(PlatformTest, VarsayilanIsleyiciAdresiTekArgumanOlarakAlir) {
  test::GeciciKlasor k;
  std::filesystem::create_directory(k.yol() / "bin");
  const auto isaret = k.yol() / "acildi";
  const auto betik = k.yol() / "bin" / "xdg-open";
  test::dosya_yaz(betik, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + isaret.string() +
                             ".tmp'\nmv '" + isaret.string() + ".tmp' '" + isaret.string() + "'\n");
  ::chmod(betik.c_str(), 0755);
  const std::string eski_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", ((k.yol() / "bin").string() + ":" + eski_path).c_str(), 1);
  auto s = varsayilan_isleyiciyle_ac("file:///tmp/a%20b;$(x).deb");
  setenv("PATH", eski_path.c_str(), 1);
  ASSERT_TRUE(s) << s.hata().mesaj;
  for (int i = 0; i < 500 && !std::filesystem::exists(isaret); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(test::dosya_oku(isaret), "1\nfile:///tmp/a%20b;$(x).deb\n");
}

TEST(PlatformTest, BilinmeyenKurulumTuruHicbirSeyYapmaz) {
  int acilan = 0;
  auto s = yukleyiciyi_baslat("x", PlatformKimligi{"linux", "x86_64", std::nullopt},
                              KurulumAraclari{"passive", [&](std::string) -> Sonuc<void> {
                                                ++acilan;
                                                return {};
                                              }});
  EXPECT_FALSE(s);
  EXPECT_EQ(acilan, 0);
}

TEST(DosyaDegistirTest, BasarisizlikHedefeVeKlasoreDokunmaz) {
  test::GeciciKlasor k;
  std::filesystem::create_directory(k.yol() / "klasor");
  EXPECT_FALSE(dosyayi_atomik_degistir(k.yol() / "klasor", "x"));
  EXPECT_FALSE(dosyayi_atomik_degistir(k.yol() / "yok", "x"));
  EXPECT_FALSE(dosyayi_atomik_degistir(k.yol() / "yok" / "dosya", "x"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(k.yol()), {}), 1);
}

TEST(DosyaDegistirTest, IcerikVeKipKorunur) {
  test::GeciciKlasor k;
  const auto hedef = k.yol() / "Velmora.AppImage";
  test::dosya_yaz(hedef, "eski");
  ::chmod(hedef.c_str(), 0700);
  const std::string yeni(100000, 'y');
  ASSERT_TRUE(dosyayi_atomik_degistir(hedef, yeni));
  EXPECT_EQ(test::dosya_oku(hedef), yeni);
  struct stat b;
  ASSERT_EQ(::stat(hedef.c_str(), &b), 0);
  EXPECT_EQ(b.st_mode & 07777, 0700u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(k.yol()), {}), 1);
}

TEST(HttpAlTest, SinirAsilincaCevapReddedilir) {
  test::YerelHttp sunucu([](const test::GelenIstek& i) {
    return test::GidenCevap{200, std::string(i.hedef == "/buyuk" ? 3000 : 1000, 'b'), {}};
  });
  auto kucuk = http_al({sunucu.adres() + "/kucuk", "application/octet-stream", 1000, {}, {}});
  ASSERT_TRUE(kucuk) << kucuk.hata().mesaj;
  EXPECT_EQ(kucuk.deger().govde.size(), 1000u);
  auto buyuk = http_al({sunucu.adres() + "/buyuk", "application/octet-stream", 1000, {}, {}});
  ASSERT_FALSE(buyuk);
  EXPECT_EQ(buyuk.hata().mesaj, "the answer is larger than 1000 bytes");
}

TEST(HttpAlTest, YonlendirmeYalnizHttpIle) {
  test::YerelHttp sunucu([](const test::GelenIstek& i) {
    if (i.hedef == "/dosyaya")
      return test::GidenCevap{302, {}, {{"Location", "file:///etc/passwd"}}};
    if (i.hedef == "/tasindi") return test::GidenCevap{302, {}, {{"Location", "/burada"}}};
    return test::GidenCevap{200, "burada", {}};
  });
  auto iyi = http_al({sunucu.adres() + "/tasindi", "application/json", 100, {}, {}});
  ASSERT_TRUE(iyi) << iyi.hata().mesaj;
  EXPECT_EQ(iyi.deger().govde, "burada");
  EXPECT_FALSE(http_al({sunucu.adres() + "/dosyaya", "application/json", 100000, {}, {}}));
  EXPECT_FALSE(http_al({"file:///etc/passwd", "application/json", 100000, {}, {}}));
}

}  // namespace
}  // namespace velmora
