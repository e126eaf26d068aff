// Owner-only folders and files, and how links and odd files are treated.
#include "temel/ozel_dosya.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ortak/gecici_klasor.h"
#include "temel/dosya_degistir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

mode_t kip(const fs::path& p) {
  struct stat bilgi {};
  if (lstat(p.c_str(), &bilgi) != 0) return 07777;
  return bilgi.st_mode & 07777;
}

class OzelDosyaTest : public ::testing::Test {
 protected:
  void SetUp() override { eski_umask_ = umask(0); }
  void TearDown() override { umask(eski_umask_); }
  fs::path yol(const char* ad) const { return k_.yol() / ad; }

  test::GeciciKlasor k_;
  mode_t eski_umask_ = 0;
};

TEST_F(OzelDosyaTest, DosyaTablosu) {
  test::dosya_yaz(yol("gevsek"), "icerik");
  fs::permissions(yol("gevsek"), fs::perms(0666));
  test::dosya_yaz(yol("hedef"), "x");
  fs::permissions(yol("hedef"), fs::perms(0644));
  fs::create_symlink(yol("hedef"), yol("baglanti"));
  fs::create_directory(yol("klasor"));
  ASSERT_EQ(mkfifo(yol("fifo").c_str(), 0644), 0);

  EXPECT_TRUE(dosyayi_ozel_yap(yol("gevsek"), false));
  EXPECT_EQ(kip(yol("gevsek")), 0600u);
  EXPECT_EQ(test::dosya_oku(yol("gevsek")), "icerik");

  EXPECT_TRUE(dosyayi_ozel_yap(yol("yok"), false));
  EXPECT_FALSE(fs::exists(yol("yok")));
  EXPECT_TRUE(dosyayi_ozel_yap(yol("yeni"), true));
  EXPECT_EQ(kip(yol("yeni")), 0600u);
  EXPECT_EQ(fs::file_size(yol("yeni")), 0u);

  // A link is not followed: its target keeps its mode.
  EXPECT_FALSE(dosyayi_ozel_yap(yol("baglanti"), false));
  EXPECT_FALSE(dosyayi_ozel_yap(yol("baglanti"), true));
  EXPECT_EQ(kip(yol("hedef")), 0644u);
  // Neither a folder nor a FIFO is a file; the FIFO does not hang.
  EXPECT_FALSE(dosyayi_ozel_yap(yol("klasor"), false));
  EXPECT_FALSE(dosyayi_ozel_yap(yol("fifo"), false));
  EXPECT_EQ(kip(yol("fifo")), 0644u);
}

TEST_F(OzelDosyaTest, Klasor) {
  fs::create_directory(yol("veri"));
  fs::permissions(yol("veri"), fs::perms(0755));
  EXPECT_TRUE(klasoru_ozel_yap(yol("veri")));
  EXPECT_EQ(kip(yol("veri")), 0700u);
  EXPECT_FALSE(klasoru_ozel_yap(yol("olmayan")));
}

TEST_F(OzelDosyaTest, AcilanDosyaOzelOlusurVeEklenir) {
  // The third open finds 12 bytes, over its limit of 11: emptied first.
  for (std::uintmax_t sinir : {100u, 100u, 11u}) {
    std::FILE* f = ozel_dosya_ac(yol("gunluk"), sinir);
    ASSERT_NE(f, nullptr);
    std::fputs("satir\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(kip(yol("gunluk")), 0600u);
  EXPECT_EQ(test::dosya_oku(yol("gunluk")), "satir\n");
}

// What the log may find under its name: only a regular file is written to.
// A link is not followed (its target keeps its content, even when it is over
// the limit), a FIFO is not waited on, even with a reader at its other end.
TEST_F(OzelDosyaTest, DuzDosyaOlmayanAcilmaz) {
  test::dosya_yaz(yol("hedef"), std::string(2000, 'h'));
  fs::create_symlink(yol("hedef"), yol("baglanti"));
  fs::create_symlink(yol("olmayan"), yol("kirik"));
  fs::create_directory(yol("klasor"));
  ASSERT_EQ(mkfifo(yol("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(yol("okunan-fifo").c_str(), 0600), 0);
  const int okuyucu = ::open(yol("okunan-fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(okuyucu, 0);
  for (const char* ad : {"baglanti", "kirik", "klasor", "fifo", "okunan-fifo"}) {
    std::FILE* f = ozel_dosya_ac(yol(ad), 1000);
    EXPECT_EQ(f, nullptr) << ad;
    if (f) std::fclose(f);
  }
  char c;
  EXPECT_LE(::read(okuyucu, &c, 1), 0);  // nothing went into the FIFO
  ::close(okuyucu);
  EXPECT_EQ(test::dosya_oku(yol("hedef")), std::string(2000, 'h'));
  EXPECT_FALSE(fs::exists(yol("olmayan")));
  EXPECT_EQ(kip(yol("fifo")), 0600u);
}

TEST_F(OzelDosyaTest, AtomikOzelYazma) {
  // Over an existing 0644 file and where none exists: 0600 both times.
  test::dosya_yaz(yol("a"), "eski");
  fs::permissions(yol("a"), fs::perms(0644));
  ASSERT_TRUE(ozel_dosyayi_atomik_yaz(yol("a"), "yeni"));
  ASSERT_TRUE(ozel_dosyayi_atomik_yaz(yol("b"), "ilk"));
  EXPECT_EQ(test::dosya_oku(yol("a")), "yeni");
  EXPECT_EQ(test::dosya_oku(yol("b")), "ilk");
  EXPECT_EQ(kip(yol("a")), 0600u);
  EXPECT_EQ(kip(yol("b")), 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(k_.yol()), {}), 2);
  EXPECT_FALSE(ozel_dosyayi_atomik_yaz(yol("yok") / "c", "x"));
}

}  // namespace
}  // namespace velmora
