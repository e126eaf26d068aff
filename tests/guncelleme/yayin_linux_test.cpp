// The release tool end to end: scripts/yayinla.sh signs a package with a
// throw-away key and writes the feed's answers; the sample server serves the
// folder; an updater that trusts that key and runs an older version finds
// the update, verifies it and hands the package to the desktop's handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "guncelleme/duzenek.h"
#include "ortak/komut.h"
#include "ortak/ornek_sunucu.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

const char* const PAKET_ADI = "velmora-masaustu_0.5.0_amd64.deb";

// The update fixture's component and recorders, pointed at the sample
// server that serves what the release tool wrote.
class YayinTest : public test::GuncellemeDuzenegi {
 protected:
  void SetUp() override {
    test::GuncellemeDuzenegi::SetUp();
    anahtar_uret("yayin");
    anahtar_uret("baska");
    paket_ = klasor_.yol() / "paket.deb";
    paketi_yap(paket_);
    fs::create_directory(yayin_);
    yayin_sunucusu_ = std::make_unique<test::OrnekSunucu>(
        false, std::vector<std::string>{"--yayin", yayin_});
    // Installed from the .deb: the feed's entry for that kind of package.
    platform_ = PlatformKimligi{"linux", "x86_64", "deb"};
  }

  void anahtar_uret(const std::string& ad) {
    ASSERT_TRUE(test::sessizce_basarili({"minisign", "-G", "-W", "-q", "-p",
                                         (klasor_.yol() / (ad + ".pub")).string(), "-s",
                                         (klasor_.yol() / (ad + ".key")).string()}));
  }

  // A small real package in place of the built one: the tool reads its
  // control fields, the rest is only bytes to sign and serve.
  void paketi_yap(const fs::path& cikti, const std::string& surum = "0.5.0") {
    const auto kok = klasor_.yol() / ("paket-" + surum);
    fs::create_directories(kok / "DEBIAN");
    fs::create_directories(kok / "usr" / "bin");
    test::dosya_yaz(kok / "DEBIAN" / "control",
                    "Package: velmora-masaustu\nVersion: " + surum +
                        "\nArchitecture: amd64\nMaintainer: Quorin <destek@quorin.example>\n"
                        "Description: test package\n");
    test::dosya_yaz(kok / "usr" / "bin" / "velmora", "#!/bin/sh\necho " + surum + "\n");
    ASSERT_TRUE(test::sessizce_basarili({"dpkg-deb", "--root-owner-group", "-Zgzip", "--build",
                                         kok.string(), cikti.string()}));
  }

  test::KomutSonucu yayinla(std::vector<std::string> argumanlar) {
    argumanlar.insert(argumanlar.begin(),
                      {"bash", std::string(VELMORA_KAYNAK_KOKU) + "/scripts/yayinla.sh"});
    return test::komut_calistir(argumanlar, {}, std::chrono::seconds(120));
  }

  // The usual call: the prepared package, our throw-away key, served here.
  test::KomutSonucu yayinla_hazir(const std::string& surum = "0.5.0",
                                  const std::string& guvenilen = "yayin") {
    return yayinla({"--paket", paket_.string(), "--acik-anahtar",
                    (klasor_.yol() / (guvenilen + ".pub")).string(), "--adres",
                    yayin_sunucusu_->adres() + "/api/indir", "--notlar", "Yeni kasa ekranı",
                    "--cikti", yayin_, surum, (klasor_.yol() / "yayin.key").string()});
  }

  // The updater of a program built with `anahtar`, installed from the .deb;
  // the fixture records its exit and the desktop's handler.
  const GuncelleyiciBileseni& bilesen(const std::string& uc_nokta,
                                      const std::string& anahtar = "yayin") {
    bileseni_kur(test::base64(test::dosya_oku(klasor_.yol() / (anahtar + ".pub"))),
                 yayin_sunucusu_->adres() + uc_nokta);
    return *uyg_->guncelleyici;
  }

  bool yayin_bos() const { return fs::directory_iterator(yayin_) == fs::directory_iterator(); }

  const std::string yayin_ = (klasor_.yol() / "yayin").string();
  fs::path paket_;
  std::unique_ptr<test::OrnekSunucu> yayin_sunucusu_;
};

TEST_F(YayinTest, EskiSurumGuncellemeyiBulurDogrularVePaketiDevreder) {
  const auto r = yayinla_hazir();
  ASSERT_EQ(r.kod, 0) << r.hata_cikti;

  // The signature names the version and the file in its trusted comment.
  std::istringstream imza(test::dosya_oku(fs::path(yayin_) / (std::string(PAKET_ADI) + ".minisig")));
  std::vector<std::string> satirlar;
  for (std::string s; std::getline(imza, s);) satirlar.push_back(s);
  ASSERT_EQ(satirlar.size(), 4u);
  EXPECT_EQ(satirlar[2], std::string("trusted comment: surum:0.5.0 dosya:") + PAKET_ADI);
  EXPECT_EQ(test::dosya_oku(fs::path(yayin_) / PAKET_ADI), test::dosya_oku(paket_));

  // The feed as the program asks it (per platform), and the flat answer.
  for (const char* uc_nokta :
       {"/api/indir/guncelleme?surum={{current_version}}", "/api/indir/guncelleme-duz.json"}) {
    SCOPED_TRACE(uc_nokta);
    acilanlar_.clear();
    cikislar_.clear();
    const auto& b = bilesen(uc_nokta);

    auto guncel = b.guncelleyici_al("0.5.0");
    ASSERT_TRUE(guncel) << guncel.hata().mesaj;
    auto yok = guncel.deger().sorgula();
    ASSERT_TRUE(yok) << yok.hata().mesaj;
    EXPECT_FALSE(yok.deger());  // the same version is no update

    auto eski = b.guncelleyici_al("0.4.0");
    ASSERT_TRUE(eski) << eski.hata().mesaj;
    auto bulunan = eski.deger().sorgula();
    ASSERT_TRUE(bulunan) << bulunan.hata().mesaj;
    ASSERT_TRUE(bulunan.deger());
    const Guncelleme& g = *bulunan.deger();
    EXPECT_EQ(g.surum, "0.5.0");
    EXPECT_EQ(g.notlar, "Yeni kasa ekranı");
    EXPECT_EQ(g.adres, yayin_sunucusu_->adres() + "/api/indir/" + PAKET_ADI);

    auto kur = eski.deger().indir_ve_kur(g);
    ASSERT_TRUE(kur) << kur.hata().mesaj;
    ASSERT_EQ(acilanlar_.size(), 1u);
    ASSERT_EQ(acilanlar_[0].rfind("file://", 0), 0u) << acilanlar_[0];
    const fs::path devredilen = acilanlar_[0].substr(7);
    EXPECT_EQ(test::dosya_oku(devredilen), test::dosya_oku(paket_));
    fs::remove_all(devredilen.parent_path());
    EXPECT_EQ(cikislar_, std::vector<int>{0});
  }
}

TEST_F(YayinTest, BaskaAnahtaraGuvenenProgramPaketiDevretmez) {
  ASSERT_EQ(yayinla_hazir().kod, 0);
  const auto& b = bilesen("/api/indir/guncelleme", "baska");
  auto eski = b.guncelleyici_al("0.4.0");
  ASSERT_TRUE(eski);
  auto bulunan = eski.deger().sorgula();
  ASSERT_TRUE(bulunan && bulunan.deger());
  EXPECT_FALSE(eski.deger().indir_ve_kur(*bulunan.deger()));
  EXPECT_TRUE(acilanlar_.empty());
  EXPECT_TRUE(cikislar_.empty());
}

// A release the programs would refuse, or one that does not match its
// package, is never written.
TEST_F(YayinTest, UyusmayanYayinYazilmaz) {
  const struct {
    const char* ad;
    std::vector<std::string> argumanlar;
    int kod;
  } durumlar[] = {
      {"paketten başka sürüm", {"0.6.0"}, 1},
      {"sürüm biçimi", {"0.5"}, 1},
      {"programın güvenmediği anahtar", {"0.5.0", "baska"}, 1},
  };
  for (const auto& d : durumlar) {
    const auto r = d.argumanlar.size() == 2 ? yayinla_hazir(d.argumanlar[0], d.argumanlar[1])
                                            : yayinla_hazir(d.argumanlar[0]);
    EXPECT_EQ(r.kod, d.kod) << d.ad << ": " << r.hata_cikti;
    EXPECT_NE(r.hata_cikti.find("yayinla: "), std::string::npos) << d.ad << ": " << r.hata_cikti;
    EXPECT_TRUE(yayin_bos()) << d.ad;
  }

  const auto yeni = klasor_.yol() / "yeni.deb";
  paketi_yap(yeni, "0.6.0");
  const auto r = yayinla({"--paket", yeni.string(), "--acik-anahtar",
                          (klasor_.yol() / "yayin.pub").string(), "--cikti", yayin_, "0.6.0",
                          (klasor_.yol() / "yayin.key").string()});
  EXPECT_EQ(r.kod, 1) << r.hata_cikti;  // no address to put in the feed
  EXPECT_TRUE(yayin_bos());

  const auto bilinmeyen = yayinla({"--bilinmeyen", "0.5.0", (klasor_.yol() / "yayin.key").string()});
  EXPECT_EQ(bilinmeyen.kod, 2);
  EXPECT_EQ(bilinmeyen.hata_cikti.rfind("Kullanım: scripts/yayinla.sh", 0), 0u)
      << bilinmeyen.hata_cikti;
}

}  // namespace
}  // namespace velmora
