// The update flow's install step on Linux: the running AppImage replaced
// and started, the store install that never asks the feed, and a copy of
// unknown kind that is not updated.
#include <sys/stat.h>

#include "guncelleme/duzenek.h"
#include "guncelleme/guncelleme.h"
#include "guncelleme/imza_surumu.h"

namespace velmora {
namespace {

using nlohmann::json;
using test::GidenCevap;
using test::KURULAMADI;
using test::YENI;

// Expected both as the status's "hata" and, after the usual prefix, in the log.
const std::string IMZA_SURUMU_UYMUYOR = "Güncelleme imzası bu sürüm için değil";

// Adds a replaceable AppImage on disk to the update fixture. The base SetUp clears APPIMAGE and
// SNAP before each test, so a test that does not call appimage_hazirla runs as a copy of unknown
// kind.
class LinuxKurulumu : public test::GuncellemeDuzenegi {
 protected:
  // A stand-in for the running AppImage, and the new version that, once
  // started, writes `isaret_`.
  void appimage_hazirla() {
    // The AppImage gets a folder of its own, so that counting the folder's entries later reveals
    // any leftover temporary file.
    appimage_ = klasor_.yol() / "uygulama" / "Velmora.AppImage";
    std::filesystem::create_directories(appimage_.parent_path());
    test::dosya_yaz(appimage_, "#!/bin/sh\necho eski\n");
    ::chmod(appimage_.c_str(), 0750);
    setenv("APPIMAGE", appimage_.c_str(), 1);
    isaret_ = klasor_.yol() / "basladi";
    // The script records $0, so the marker shows not only that the new version ran but also under
    // which path it was started.
    yeni_surum_ = "#!/bin/sh\necho \"$0\" > '" + isaret_.string() + "'\n";
  }

  std::filesystem::path appimage_, isaret_;
  std::string yeni_surum_;
};

TEST_F(LinuxKurulumu, Indirme404HataVerirBekleyenKalir) {
  appimage_hazirla();
  sun("0.6.0", yeni_surum_);
  // The feed still offers 0.6.0, but its file is gone, so the server answers the download with
  // 404.
  dosyalar_.clear();
  durum_json("POST", "/__masaustu/guncelleme/denetle");
  // 202 only says that the installation was accepted; it goes on in a task of its own, so its
  // outcome must be waited for.
  ASSERT_EQ(uc("POST", "/__masaustu/guncelleme/kur")->durum, 202);
  ASSERT_TRUE(kurulum_bitsin());
  json j = durum_json();
  EXPECT_EQ(j["kuruluyor"], false);
  EXPECT_EQ(j["hata"], KURULAMADI);
  EXPECT_EQ(j["yeni"], "0.6.0");
  EXPECT_TRUE(cikislar().empty());
  EXPECT_EQ(gunluk(), (std::vector<std::string>{
                          "güncelleme kuruluyor: 0.5.0 → 0.6.0",
                          "güncelleme kurulamadı: Download request failed with status: 404"}));
  EXPECT_EQ(test::dosya_oku(appimage_), "#!/bin/sh\necho eski\n");

  // The same update is tried again; starting it clears "hata".
  dosya_ayarla("/indir/0.6.0", GidenCevap{200, yeni_surum_, {}});
  // The closed gate holds the download, so the status below is read while the installation is
  // certainly still under way. It must be opened again before waiting for the end, or the wait
  // would time out.
  kapiyi_kapat();
  ASSERT_EQ(uc("POST", "/__masaustu/guncelleme/kur")->durum, 202);
  j = durum_json();
  EXPECT_EQ(j["kuruluyor"], true);
  EXPECT_EQ(j["hata"], nullptr);
  kapiyi_ac();
  ASSERT_TRUE(kurulum_bitsin());
  EXPECT_EQ(cikislar(), std::vector<int>{0});
  // One request for the failed attempt and one for the retry.
  EXPECT_EQ(sunucu_.sayi("/indir/0.6.0"), 2);
}


TEST_F(LinuxKurulumu, BozulmusGuncellemeKurulmazBaslatilmaz) {
  appimage_hazirla();
  test::Imzaci baska;
  const std::string dogru = imzaci_.imzala(yeni_surum_, "timestamp:1 file:velmora");
  auto satirlari_degistir = [&](int satir, const std::function<void(std::string&)>& degistir) {
    std::vector<std::string> s;
    std::istringstream a(test::base64_coz(dogru));
    for (std::string l; std::getline(a, l);) s.push_back(l);
    degistir(s[static_cast<std::size_t>(satir)]);
    std::string r;
    for (auto& l : s) r += l + "\n";
    return test::base64(r);
  };
  // The signature line is base64 itself. Decoded, it has 2 bytes of algorithm, 8 of key id and 64
  // of signature, so offset 4 hits the key id and offset 30 the signature. Flipping the lowest bit
  // guarantees a changed byte.
  auto bayti_cevir = [](std::size_t konum) {
    return [konum](std::string& satir) {
      std::string ham = test::base64_coz(satir);
      ham[konum] = static_cast<char>(ham[konum] ^ 1);
      satir = test::base64(ham);
    };
  };
  std::string bozuk_dosya = yeni_surum_;
  // Turns the "b" of "/bin" into "c"; the length stays the same, so only the content gives the
  // change away.
  bozuk_dosya[3] ^= 1;

  // Each case spoils one part and leaves the rest valid. The changed trusted comment is caught
  // because minisign's second signature covers it.
  const struct {
    const char* ad;
    std::string dosya, imza;
  } durumlar[] = {
      {"dosya", bozuk_dosya, dogru},
      {"imza", yeni_surum_, satirlari_degistir(1, bayti_cevir(30))},
      {"guvenilir yorum", yeni_surum_,
       satirlari_degistir(2, [](std::string& s) { s = "trusted comment: timestamp:2"; })},
      {"anahtar kimligi", yeni_surum_, satirlari_degistir(1, bayti_cevir(4))},
      {"baska anahtar", yeni_surum_, baska.imzala(yeni_surum_)},
  };
  for (const auto& d : durumlar) {
    guncelleme_sifirla_test();
    besleme_ayarla(GidenCevap{
        200,
        json{{"version", "0.6.0"}, {"url", sunucu_.adres() + "/indir/x"}, {"signature", d.imza}}
            .dump(),
        {}});
    dosya_ayarla("/indir/x", GidenCevap{200, d.dosya, {}});
    // The check does not verify the signature: the update is still announced, and the refusal
    // comes during installation.
    ASSERT_EQ(durum_json("POST", "/__masaustu/guncelleme/denetle")["yeni"], "0.6.0") << d.ad;
    ASSERT_EQ(uc("POST", "/__masaustu/guncelleme/kur")->durum, 202) << d.ad;
    ASSERT_TRUE(kurulum_bitsin()) << d.ad;
    EXPECT_EQ(durum_json()["hata"], KURULAMADI) << d.ad;
    // rfind with position 0 matches only at the start, which leaves the detailed reason after the
    // prefix open.
    EXPECT_EQ(gunluk().back().rfind("güncelleme kurulamadı: the signature does not verify: ", 0),
              0u)
        << d.ad << ": " << gunluk().back();
    EXPECT_EQ(test::dosya_oku(appimage_), "#!/bin/sh\necho eski\n") << d.ad;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(appimage_.parent_path()), {}), 1)
        << d.ad;
  }
  // Absence cannot be polled for, so a wrongly started script gets a moment to write its marker.
  // The exit list is not cleared between cases and so covers them all.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(isaret_));
  EXPECT_TRUE(cikislar().empty());
}

// A compromised feed announcing a higher version for an older, validly signed
// installer: the version in the signature's trusted comment decides.

TEST_F(LinuxKurulumu, ImzadakiSurumDuyurulanaUymazsaKurulmaz) {
  appimage_hazirla();
  // The version field may stand anywhere among fields separated by spaces or tabs, and a comment
  // without one is accepted. A different version, a pre-release of the announced one, a repeated
  // field even with equal values, and an empty value are all refused.
  const struct {
    std::string yorum;
    bool kurulur;
  } durumlar[] = {
      {"surum:0.6.0 dosya:Velmora.AppImage", true},
      {"dosya:Velmora.AppImage\tsurum:0.6.0", true},
      {"timestamp:1 file:velmora", true},
      {"surum:0.5.1 dosya:Velmora.AppImage", false},
      {"surum:0.6.0-rc.1", false},
      {"surum:0.6.0 surum:0.6.0", false},
      {"surum: 0.6.0", false},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.yorum);
    // A successful installation leaves "kuruluyor" true and the file replaced, so state, marker
    // and AppImage are all set back before the next case.
    guncelleme_sifirla_test();
    std::filesystem::remove(isaret_);
    test::dosya_yaz(appimage_, "#!/bin/sh\necho eski\n");
    {
      std::lock_guard<std::mutex> k(mu_);
      // kurulum_bitsin returns at once if an exit is already recorded, so one left from the
      // previous case would end the wait too early.
      cikislar_.clear();
      yeniden_ = 0;
    }
    besleme_ayarla(GidenCevap{200,
                              json{{"version", "0.6.0"},
                                   {"url", sunucu_.adres() + "/indir/x"},
                                   {"signature", imzaci_.imzala(yeni_surum_, d.yorum)}}
                                  .dump(),
                              {}});
    dosya_ayarla("/indir/x", GidenCevap{200, yeni_surum_, {}});
    ASSERT_EQ(durum_json("POST", "/__masaustu/guncelleme/denetle")["yeni"], "0.6.0");
    ASSERT_EQ(uc("POST", "/__masaustu/guncelleme/kur")->durum, 202);
    ASSERT_TRUE(kurulum_bitsin());
    if (d.kurulur) {
      EXPECT_EQ(cikislar(), std::vector<int>{0});
      EXPECT_EQ(test::dosya_oku(appimage_), yeni_surum_);
      // Waiting here also keeps this case's script from writing its marker after the next case has
      // removed it.
      ASSERT_TRUE(bekle_ki([&] { return std::filesystem::exists(isaret_); }));
    } else {
      const json j = durum_json();
      EXPECT_EQ(j["hata"], IMZA_SURUMU_UYMUYOR);
      EXPECT_EQ(j["kuruluyor"], false);
      EXPECT_EQ(gunluk().back(),
                "güncelleme kurulamadı: " + IMZA_SURUMU_UYMUYOR);
      EXPECT_TRUE(cikislar().empty());
      EXPECT_EQ(test::dosya_oku(appimage_), "#!/bin/sh\necho eski\n");
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(appimage_.parent_path()), {}), 1);
    }
  }
}


// An empty check clears what the status shows but not the update found earlier, which can still be
// installed.
TEST_F(LinuxKurulumu, SonrakiBosDenetimYeniyiSilerKurEskiGuncellemeyiKurar) {
  appimage_hazirla();
  sun("0.6.0", yeni_surum_, "notlar");
  ASSERT_EQ(durum_json("POST", "/__masaustu/guncelleme/denetle")["yeni"], "0.6.0");
  besleme_ayarla(GidenCevap{204, {}, {}});
  const json j = durum_json("POST", "/__masaustu/guncelleme/denetle");
  EXPECT_EQ(j["yeni"], nullptr);
  EXPECT_EQ(j["notlar"], nullptr);

  auto k = uc("POST", "/__masaustu/guncelleme/kur");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->durum, 202);
  EXPECT_EQ(k->govde, R"({"ok":true})");
  ASSERT_TRUE(kurulum_bitsin());
  EXPECT_EQ(cikislar(), std::vector<int>{0});
  EXPECT_EQ(sunucu_.sayi("/indir/0.6.0"), 1);
  EXPECT_EQ(test::dosya_oku(appimage_), yeni_surum_);
  EXPECT_EQ(gunluk(), std::vector<std::string>{"güncelleme kuruluyor: 0.5.0 → 0.6.0"});
}


TEST_F(LinuxKurulumu, MagazaKurulumuBeslemeyeSormaz) {
  setenv("SNAP", "/snap/velmora/12", 1);
  // The feed does offer an update, so the empty "yeni" below comes from the store installation and
  // not from an empty feed.
  sun("0.6.0", YENI);
  json j = durum_json("POST", "/__masaustu/guncelleme/denetle");
  EXPECT_EQ(j["magaza"], true);
  EXPECT_EQ(j["yeni"], nullptr);
  auto k = uc("POST", "/__masaustu/guncelleme/kur");
  EXPECT_EQ(k->durum, 404);
  EXPECT_EQ(k->govde, R"({"error":"Kurulacak güncelleme yok."})");
  EXPECT_EQ(sunucu_.sayi(test::BESLEME_YOLU), 0);
  EXPECT_TRUE(gunluk().empty());
}


TEST_F(LinuxKurulumu, AppImageUctanUca) {
  appimage_hazirla();
  sun("0.6.0", yeni_surum_);
  durum_json("POST", "/__masaustu/guncelleme/denetle");
  ASSERT_EQ(uc("POST", "/__masaustu/guncelleme/kur")->durum, 202);
  ASSERT_TRUE(kurulum_bitsin());
  EXPECT_EQ(cikislar(), std::vector<int>{0});

  // Replaced in place, mode kept, no temporary file left, and started.
  EXPECT_EQ(test::dosya_oku(appimage_), yeni_surum_);
  struct stat bilgi;
  ASSERT_EQ(::stat(appimage_.c_str(), &bilgi), 0);
  // The mask drops the file type and keeps the permission and special bits, to compare with the
  // 0750 set on the old file.
  EXPECT_EQ(bilgi.st_mode & 07777, 0750u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(appimage_.parent_path()), {}), 1);
  // The shell creates the marker before echo fills it, so existence alone could be seen while it
  // is still empty.
  ASSERT_TRUE(bekle_ki(
      [&] { return std::filesystem::exists(isaret_) && !test::dosya_oku(isaret_).empty(); }));
  EXPECT_EQ(test::dosya_oku(isaret_), appimage_.string() + "\n");
  // The exit seam returned, so the task asked for a restart as its last resort
  // (after the exit seam: the wait above may end before it).
  EXPECT_TRUE(bekle_ki([&] {
    std::lock_guard<std::mutex> k(mu_);
    return yeniden_ == 1;
  }));
  const json j = durum_json();
  // Success does not reset the flag; only a failed installation does, and it sets "hata" as well.
  EXPECT_EQ(j["kuruluyor"], true);
  EXPECT_EQ(j["hata"], nullptr);
}


// Neither APPIMAGE nor a platform override is set here. The check still accepts the offer; the
// installation is what fails, without asking for an exit.
TEST_F(LinuxKurulumu, KurulumTuruBilinmiyorsaKurulmaz) {
  sun("0.6.0", YENI);
  durum_json("POST", "/__masaustu/guncelleme/denetle");
  ASSERT_EQ(uc("POST", "/__masaustu/guncelleme/kur")->durum, 202);
  ASSERT_TRUE(kurulum_bitsin());
  EXPECT_EQ(durum_json()["hata"], KURULAMADI);
  EXPECT_TRUE(cikislar().empty());
  EXPECT_EQ(gunluk().back(),
            "güncelleme kurulamadı: this copy was not installed from an AppImage or a .deb and "
            "cannot update itself");
}

}  // namespace
}  // namespace velmora
