// Which paths the reader may open: the device behind the path decides, not
// its name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "ortak/gecici_klasor.h"
#include "ortak/ortam_degiskeni.h"
#include "ortak/pty.h"
#include "seri/seri_ayar.h"
#include "seri/seri_aygiti_linux.h"
#include "seri/seri_port.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Puts another descriptor at fd 0 for its life, as a program started from a
// terminal has it.
class StdinYerine {
 public:
  explicit StdinYerine(const std::string& yol) : eski_(dup(0)) {
    const int fd = open(yol.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      dup2(fd, 0);
      close(fd);
    }
  }
  ~StdinYerine() {
    dup2(eski_, 0);
    close(eski_);
  }
  StdinYerine(const StdinYerine&) = delete;
  StdinYerine& operator=(const StdinYerine&) = delete;

 private:
  int eski_;
};

struct Durum {
  std::string ad;
  std::string port;
  bool izinsiz;  // accepted without VELMORA_SERI_PTY_IZNI
  bool izinli;   // accepted with VELMORA_SERI_PTY_IZNI=1
};

TEST(SeriAygiti, GercekAygitlarTablosu) {
  test::Pty pty;
  ASSERT_TRUE(pty.hazir());
  StdinYerine stdin_pty(pty.yol());  // /dev/stdin and /dev/fd/0 lead to the pty
  test::GeciciKlasor k;
  fs::create_symlink(pty.yol(), k.yol() / "pty-baglantisi");
  test::dosya_yaz(k.yol() / "duz", "x");

  // /dev/shm is writable by everyone: a link or a file there bears a /dev/ name.
  std::optional<fs::path> shm_baglanti, shm_dosya;
  if (access("/dev/shm", W_OK) == 0) {
    const auto ek = std::to_string(getpid());
    shm_baglanti = "/dev/shm/velmora-test-pty-" + ek;
    shm_dosya = "/dev/shm/velmora-test-dosya-" + ek;
    fs::remove(*shm_baglanti);
    fs::create_symlink(pty.yol(), *shm_baglanti);
    test::dosya_yaz(*shm_dosya, "x");
  }

  std::vector<Durum> durumlar = {
      {"pty", pty.yol(), false, true},
      {"/dev/tty", "/dev/tty", false, false},
      {"sanal konsol", "/dev/tty1", false, false},
      {"/dev/console", "/dev/console", false, false},
      {"/dev/ptmx", "/dev/ptmx", false, false},
      {"/dev/pts/ptmx", "/dev/pts/ptmx", false, false},
      {"/dev/stdin (pty)", "/dev/stdin", false, true},
      {"/dev/fd/0 (pty)", "/dev/fd/0", false, true},
      {"geçici klasörde pty bağlantısı", (k.yol() / "pty-baglantisi").string(), false, false},
      {"/dev/null", "/dev/null", false, false},
      {"terminal olmayan aygıt (watchdog gibi)", "/dev/zero", false, false},
      {"düz dosya", (k.yol() / "duz").string(), false, false},
      {"olmayan yol", "/dev/velmora-olmayan-aygit", false, false},
      {"klasör", "/dev/pts", false, false},
  };
  if (shm_baglanti) {
    durumlar.push_back({"/dev/shm altında pty bağlantısı", shm_baglanti->string(), false, true});
    durumlar.push_back({"/dev/shm altında düz dosya", shm_dosya->string(), false, false});
  }

  test::OrtamDegiskeni izin("VELMORA_SERI_PTY_IZNI", "0");
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    izin.degistir("0");
    EXPECT_EQ(dogrula({d.port, 9600}), d.izinsiz);
    // The reader applies the same rule before it opens anything.
    auto b = SeriBaglanti::ac(d.port, 9600);
    EXPECT_FALSE(b);
    izin.degistir("1");
    EXPECT_EQ(dogrula({d.port, 9600}), d.izinli);
  }

  // With the permission the reader opens a pty, also through a link.
  izin.degistir("1");
  EXPECT_TRUE(SeriBaglanti::ac(pty.yol(), 9600));
  EXPECT_TRUE(SeriBaglanti::ac((k.yol() / "pty-baglantisi").string(), 9600));
  izin.degistir("");
  auto b = SeriBaglanti::ac(pty.yol(), 9600);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.hata().tur, Hata::Tur::Sistem);
  EXPECT_EQ(b.hata().mesaj, "seri port değil");

  if (shm_baglanti) {
    fs::remove(*shm_baglanti);
    fs::remove(*shm_dosya);
  }
}

// A fake sysfs tree decides which nodes count as hardware-backed ttys; the
// node's device number must be the one listed for its name.
TEST(SeriAygiti, SysfsKaydiTablosu) {
  test::GeciciKlasor sysfs;
  auto kaydet = [&](const std::string& ad, const std::string& dev, bool donanim) {
    const auto kayit = sysfs.yol() / "class" / "tty" / ad;
    fs::create_directories(kayit);
    test::dosya_yaz(kayit / "dev", dev + "\n");
    if (donanim) fs::create_directory(kayit / "device");
  };
  struct stat bos {
  }, sifir{};
  ASSERT_EQ(stat("/dev/null", &bos), 0);
  ASSERT_EQ(stat("/dev/zero", &sifir), 0);
  auto numara = [](const struct stat& s) {
    return std::to_string(major(s.st_rdev)) + ":" + std::to_string(minor(s.st_rdev));
  };
  kaydet("null", numara(bos), true);     // stands in for a USB serial adapter
  kaydet("zero", numara(sifir), false);  // a virtual console has no "device"
  kaydet("full", numara(bos), true);     // listed under another node's number

  test::GeciciKlasor by_id;
  fs::create_symlink("/dev/null", by_id.yol() / "usb-Okuyucu_1234-if00");
  fs::create_symlink(by_id.yol() / "usb-Okuyucu_1234-if00", by_id.yol() / "zincir");

  struct SysfsDurumu {
    std::string port;
    std::optional<std::string> yol;  // resolved path when accepted
  };
  const std::vector<SysfsDurumu> durumlar = {
      {"/dev/null", "/dev/null"},
      {(by_id.yol() / "usb-Okuyucu_1234-if00").string(), "/dev/null"},
      {(by_id.yol() / "zincir").string(), "/dev/null"},
      {"/dev/zero", std::nullopt},
      {"/dev/full", std::nullopt},
      {"/dev/urandom", std::nullopt},
      {"/dev/tty", std::nullopt},
  };
  const SeriAygitKurali kural{sysfs.yol(), false};
  for (const auto& d : durumlar) {
    auto a = seri_aygiti_bul(d.port, kural);
    ASSERT_EQ(a.tamam(), d.yol.has_value()) << d.port;
    if (a) {
      EXPECT_EQ(a.deger().yol, *d.yol) << d.port;
      EXPECT_EQ(a.deger().numara, bos.st_rdev);
    } else {
      EXPECT_EQ(a.hata().tur, Hata::Tur::Gecersiz) << d.port;
    }
  }
  // The real sysfs does not list /dev/null.
  EXPECT_FALSE(seri_aygiti_bul("/dev/null", SeriAygitKurali{}));
  auto yok = seri_aygiti_bul(sysfs.yol().string() + "/yok", kural);
  ASSERT_FALSE(yok);
  EXPECT_EQ(yok.hata().tur, Hata::Tur::Bulunamadi);
}

// An active kernel console (console=ttyS0) is a real UART, but not a
// reader's port: the rule refuses it, whatever else the console line names.
TEST(SeriAygiti, AktifKonsolReddedilir) {
  test::GeciciKlasor sysfs;
  struct stat bos {};
  ASSERT_EQ(stat("/dev/null", &bos), 0);
  const auto kayit = sysfs.yol() / "class" / "tty" / "null";
  fs::create_directories(kayit / "device");
  test::dosya_yaz(kayit / "dev", std::to_string(major(bos.st_rdev)) + ":" +
                                     std::to_string(minor(bos.st_rdev)) + "\n");
  const auto konsol = sysfs.yol() / "class" / "tty" / "console";
  fs::create_directories(konsol);
  struct KonsolDurumu {
    std::optional<std::string> aktif;  // nothing: no console file
    bool kabul;
  };
  const std::vector<KonsolDurumu> durumlar = {
      {std::nullopt, true},    {"\n", true},           {"tty0\n", true},     {"null\n", false},
      {"tty0 null\n", false},  {"null tty0\n", false}, {" null  \n", false}, {"nul\n", true},
      {"null0 xnull\n", true}, {"null", false},
  };
  const SeriAygitKurali kural{sysfs.yol(), false};
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.aktif.value_or("(dosya yok)"));
    fs::remove(konsol / "active");
    if (d.aktif) test::dosya_yaz(konsol / "active", *d.aktif);
    EXPECT_EQ(aktif_konsol_mu(sysfs.yol(), "null"), !d.kabul);
    const auto a = seri_aygiti_bul("/dev/null", kural);
    EXPECT_EQ(a.tamam(), d.kabul);
    if (!a) {
      EXPECT_EQ(a.hata().tur, Hata::Tur::Gecersiz);
    }
  }
}

// The port list leaves out what the rule refuses as a console. The ports
// come from the system (udev); the console line from the rule's sysfs.
TEST(SeriAygiti, PortListesiAktifKonsoluSunmaz) {
  test::GeciciKlasor sysfs;
  const auto konsol = sysfs.yol() / "class" / "tty" / "console";
  fs::create_directories(konsol);
  test::dosya_yaz(konsol / "active", "\n");
  const auto hepsi = sistem_portlari(SeriAygitKurali{sysfs.yol(), false});
  ASSERT_TRUE(hepsi);
  if (hepsi->empty()) GTEST_SKIP() << "this machine lists no serial port";
  std::vector<std::string> adlar;
  for (const auto& p : *hepsi) adlar.push_back(fs::path(p.ad).filename().string());

  // The first one as the console: the others stay, in their order.
  test::dosya_yaz(konsol / "active", "tty0 " + adlar[0] + "\n");
  auto kalan = sistem_portlari(SeriAygitKurali{sysfs.yol(), false});
  ASSERT_TRUE(kalan);
  std::vector<std::string> beklenen;
  for (std::size_t i = 1; i < hepsi->size(); ++i) beklenen.push_back((*hepsi)[i].ad);
  std::vector<std::string> gorulen;
  for (const auto& p : *kalan) gorulen.push_back(p.ad);
  EXPECT_EQ(gorulen, beklenen);

  std::string hepsi_konsol;
  for (const auto& a : adlar) hepsi_konsol += a + " ";
  test::dosya_yaz(konsol / "active", hepsi_konsol + "\n");
  kalan = sistem_portlari(SeriAygitKurali{sysfs.yol(), false});
  ASSERT_TRUE(kalan);
  EXPECT_TRUE(kalan->empty());
}

}  // namespace
}  // namespace velmora
