#include "guncelleme/platform.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <asio.hpp>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <thread>

#include "guncelleme/http_al.h"
#include "ortak/gecici_klasor.h"
#include "ortak/ortam_degiskeni.h"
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

// A copy installed from the .deb is told by dpkg-query's file list of the
// package (a fake on PATH here): only a list that names this very program
// counts, and a failing or missing dpkg-query means "not from the .deb".
TEST(PlatformTest, DebKurulumuDpkgSorgusuylaAnlasilir) {
  unsetenv("APPIMAGE");
  test::GeciciKlasor k;
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  struct Durum {
    std::string betik;  // the fake's body
    bool deb;
  };
  const std::vector<Durum> durumlar = {
      {"[ \"$1 $2\" = \"-L velmora-masaustu\" ] || exit 3\necho /.\necho /usr/bin\necho '" + exe + "'\n", true},
      {"echo /usr/bin/velmora\necho '" + exe + "x'\n", false},
      {"echo '" + exe + "'\nexit 1\n", false},
      {"echo \"dpkg-query: package 'velmora-masaustu' is not installed\" >&2\nexit 1\n", false},
  };
  for (const auto& d : durumlar) {
    test::dosya_yaz(k.yol() / "dpkg-query", "#!/bin/sh\n" + d.betik);
    std::filesystem::permissions(k.yol() / "dpkg-query", std::filesystem::perms(0755));
    test::OrtamDegiskeni yol("PATH", k.yol().string() + ":/usr/bin:/bin");
    EXPECT_EQ(platform_kimligi().paket_turu == std::optional<std::string>("deb"), d.deb) << d.betik;
  }
  // No dpkg-query at all.
  test::OrtamDegiskeni yol("PATH", (k.yol() / "yok").string());
  EXPECT_FALSE(platform_kimligi().paket_turu);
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

// A download that stalls, trickles or never ends fails, each for its own
// reason and in about the time its limit says; a whole one within the
// limits comes back byte for byte, also through the temporary file.
TEST(HttpAlTest, DurganDamlayanVeBitmeyenIndirmeBiter) {
  using namespace std::chrono_literals;
  // The server writes the header, then `parca` bytes every `aralik`, `kez`
  // times (0: until the client goes), then waits `sonra` before closing.
  // A view of texts that outlive the test's servers: a string member here
  // made GCC 12 at -O3 warn of the table's copies as maybe uninitialized.
  struct Akis {
    std::string_view baslik;
    std::size_t parca;
    std::chrono::milliseconds aralik;
    int kez;
    std::chrono::milliseconds sonra;
  };
  auto yazici = [](Akis a) {
    return [a](asio::ip::tcp::socket& b) {
      asio::error_code ec;
      asio::write(b, asio::buffer(a.baslik), ec);
      const std::string p(a.parca, 'd');
      for (int i = 0; a.parca > 0 && !ec && (a.kez == 0 || i < a.kez); ++i) {
        if (a.aralik.count() > 0) std::this_thread::sleep_for(a.aralik);
        asio::write(b, asio::buffer(p), ec);
      }
      // Idle for `sonra`, or until the client has closed its end.
      b.non_blocking(true, ec);
      for (auto son = std::chrono::steady_clock::now() + a.sonra;
           !ec && std::chrono::steady_clock::now() < son;) {
        std::this_thread::sleep_for(50ms);
        char c;
        b.read_some(asio::buffer(&c, 1), ec);
        if (ec == asio::error::would_block) ec = {};
      }
    };
  };
  const std::string bas100 = "HTTP/1.1 200 X\r\nContent-Length: 100\r\n\r\n";
  const std::string bas1000 = "HTTP/1.1 200 X\r\nContent-Length: 1000\r\n\r\n";
  const std::string sinirsiz = "HTTP/1.1 200 X\r\nConnection: close\r\n\r\n";
  struct Durum {
    std::string ad;
    Akis akis;
    std::size_t azami;
    std::optional<std::string> hata;  // nothing: the whole body comes
    std::chrono::milliseconds en_az, en_cok;
  };
  const std::vector<Durum> durumlar = {
      // 10 bytes, then nothing: the stall rule (1 s).
      {"durgun", {bas100, 10, 0ms, 1, 8s}, 1000, "no data for 1 s", 900ms, 4s},
      // Headers never come: the same rule.
      {"yanitsiz", {"", 0, 0ms, 0, 8s}, 1000, "no data for 1 s", 900ms, 4s},
      // 10 bytes a second of an announced 1000: never stalls, but the
      // deadline is 1 s + 1000 B at 500 B/s = 3 s.
      {"damlayan", {bas1000, 1, 100ms, 0, 0ms}, 100000, "not complete within 3 s", 2900ms, 6s},
      // Unannounced and endless, fast: the size limit.
      {"bitmeyen", {sinirsiz, 65536, 0ms, 0, 0ms}, 4u << 20, "the answer is larger than 4194304 bytes", 0ms, 6s},
      // Announced over the limit: refused before the body.
      {"buyuk", {"HTTP/1.1 200 X\r\nContent-Length: 5000000\r\n\r\n", 0, 0ms, 0, 3s}, 4u << 20, "the answer is larger than 4194304 bytes", 0ms, 2s},
      // Whole and in time.
      {"tam", {bas1000, 100, 10ms, 10, 0ms}, 100000, std::nullopt, 0ms, 3s},
  };
  for (const auto& d : durumlar) {
    for (const bool dosyaya : {false, true}) {
      SCOPED_TRACE(d.ad + (dosyaya ? " dosyaya" : " bellekte"));
      test::YerelHttp sunucu([&](const test::GelenIstek&) {
        test::GidenCevap c;
        c.ham = yazici(d.akis);
        return c;
      });
      HttpAlIstegi i{sunucu.adres() + "/indir", "application/octet-stream", d.azami, {}, {}};
      i.durgunluk = 1s;
      i.asgari_hiz = 500;
      i.taban_sure = 1s;
      i.gecici_dosyaya = dosyaya;
      const auto once = std::chrono::steady_clock::now();
      const auto s = http_al(i);
      const auto gecen = std::chrono::steady_clock::now() - once;
      EXPECT_GE(gecen, d.en_az);
      EXPECT_LE(gecen, d.en_cok);
      if (!d.hata) {
        ASSERT_TRUE(s) << s.hata().mesaj;
        EXPECT_EQ(s.deger().govde, std::string(1000, 'd'));
        continue;
      }
      ASSERT_FALSE(s);
      EXPECT_NE(s.hata().mesaj.find(*d.hata), std::string::npos) << s.hata().mesaj;
    }
  }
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
