// The Linux sealing: its key file, the machine id and the blob layout.
#include "depo/muhur_linux.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "depo/muhur.h"
#include "ortak/gecici_klasor.h"
#include "ortak/muhur_ortami_linux.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class LinuxMuhurTest : public ::testing::Test {
 protected:
  test::GeciciKlasor klasor_;
  // ortam_ is built from klasor_'s path, so klasor_ has to stay declared first. Members are
  // destroyed in reverse order, so the folder also outlives the environment that uses it.
  test::LinuxMuhurOrtami ortam_{klasor_.yol()};
};

TEST_F(LinuxMuhurTest, AnahtarIlkMuhurdeOzelDosyaOlarakYaratilir) {
  const fs::path anahtar = ortam_.anahtar_dosyasi();
  // Opening never creates the key.
  EXPECT_EQ(sifre_coz(std::string(60, 'a')), std::nullopt);
  EXPECT_EQ(zarfi_ac("NVS1" + std::string(60, 'a')), std::nullopt);
  // This has to come before the first seal: a key made by opening would otherwise be hidden behind
  // the one that sifrele creates next.
  EXPECT_FALSE(fs::exists(anahtar));

  ASSERT_TRUE(sifrele("x"));
  struct stat st {};
  ASSERT_EQ(::stat(anahtar.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  ASSERT_EQ(::stat(anahtar.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Only the key is left in the folder (no temporary file).
  int dosya = 0;
  for ([[maybe_unused]] const auto& g : fs::directory_iterator(anahtar.parent_path())) ++dosya;
  EXPECT_EQ(dosya, 1);

  // The next seal uses the same key.
  const std::string once = test::dosya_oku(anahtar);
  auto blob = sifrele("y");
  EXPECT_EQ(test::dosya_oku(anahtar), once);
  EXPECT_EQ(sifre_coz(blob.deger()), "y");
}

TEST_F(LinuxMuhurTest, BozukBlobHicbirSeyVermez) {
  auto muhurlu = sifrele("gizli değer");
  ASSERT_TRUE(muhurlu);
  const std::string blob = muhurlu.deger();
  // Damage by length: an empty blob, cuts at 24 and 39 bytes, one byte short and one byte too
  // many.
  std::vector<std::string> bozuklar = {"", blob.substr(0, 24), blob.substr(0, 39),
                                       blob.substr(0, blob.size() - 1), blob + "x"};
  // Damage by content: the lowest bit of one byte is flipped, in the first byte, on either side of
  // offset 24, and in the last. The length stays right, so the size alone cannot give these away.
  for (std::size_t i : {std::size_t{0}, std::size_t{23}, std::size_t{24}, blob.size() - 1}) {
    std::string b = blob;
    b[i] = static_cast<char>(b[i] ^ 0x01);
    bozuklar.push_back(b);
  }
  for (const auto& b : bozuklar) {
    EXPECT_EQ(sifre_coz(b), std::nullopt) << b.size();
    EXPECT_EQ(zarfi_ac("NVS1" + b), std::nullopt) << b.size();
  }
  // The untouched blob still opens, so the refusals above come from the damage and not from a lost
  // key.
  EXPECT_EQ(sifre_coz(blob), "gizli değer");
}

TEST_F(LinuxMuhurTest, BaskaAnahtarDosyasiylaAcilmaz) {
  auto zarf = zarfla("oturum");
  ASSERT_TRUE(zarf);
  // The two steps after this differ: first there is no key file at all, then there is a valid one
  // with other bytes. The envelope must stay closed in both.
  fs::remove(ortam_.anahtar_dosyasi());
  EXPECT_EQ(zarfi_ac(zarf.deger()), std::nullopt);  // missing key
  ASSERT_TRUE(zarfla("yeni anahtar"));       // creates another key
  EXPECT_EQ(zarfi_ac(zarf.deger()), std::nullopt);  // foreign key
}

TEST_F(LinuxMuhurTest, BaskaMakineKimligiyleAcilmaz) {
  auto zarf = zarfla("oturum");
  auto metin = metin_sifrele("oturum");
  ASSERT_TRUE(zarf && metin);
  // Only the id file changes; the key file stays as it was. The refusals below therefore show that
  // the key file alone is not enough to open a seal.
  test::dosya_yaz(ortam_.kimlik_dosyasi(), "fedcba9876543210fedcba9876543210\n");
  EXPECT_EQ(zarfi_ac(zarf.deger()), std::nullopt);
  EXPECT_EQ(metin_coz(metin.deger()), std::nullopt);
  test::dosya_yaz(ortam_.kimlik_dosyasi(), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(zarfi_ac(zarf.deger()), "oturum");  // the line feed is not part of the id
}

TEST_F(LinuxMuhurTest, MakineKimligiSiraylaAranir) {
  const fs::path yok = klasor_.yol() / "yok";
  const fs::path bos = klasor_.yol() / "bos";
  const fs::path ikinci = klasor_.yol() / "ikinci";
  test::dosya_yaz(bos, "\n");
  test::dosya_yaz(ikinci, "ikinci-kimlik\n");

  // Neither the missing file nor the one holding just a line feed counts as an id, so the search
  // has to reach ikinci. Opening with ikinci as the sole path proves which id was used.
  makine_kimligi_yollari_test(std::vector<fs::path>{yok, bos, ikinci});
  auto zarf = zarfla("değer");
  ASSERT_TRUE(zarf);
  makine_kimligi_yollari_test(std::vector<fs::path>{ikinci});
  EXPECT_EQ(zarfi_ac(zarf.deger()), "değer");
  // Now a usable id stands before ikinci. The first one found wins, so the key differs and the
  // envelope stays closed.
  makine_kimligi_yollari_test(std::vector<fs::path>{ortam_.kimlik_dosyasi(), ikinci});
  EXPECT_EQ(zarfi_ac(zarf.deger()), std::nullopt);

  // No id at all still seals, but with a key of its own.
  makine_kimligi_yollari_test(std::vector<fs::path>{yok});
  auto kimliksiz = zarfla("değer");
  ASSERT_TRUE(kimliksiz);
  EXPECT_EQ(zarfi_ac(kimliksiz.deger()), "değer");
  makine_kimligi_yollari_test(std::vector<fs::path>{ikinci});
  EXPECT_EQ(zarfi_ac(kimliksiz.deger()), std::nullopt);
}

TEST_F(LinuxMuhurTest, YabanciYaDaOkunamayanAnahtarKullanilmazVeEzilmez) {
  ASSERT_TRUE(sifrele("ilk"));
  const fs::path anahtar = ortam_.anahtar_dosyasi();
  const std::string gercek = test::dosya_oku(anahtar);
  auto zarf = zarfla("değer");
  ASSERT_TRUE(zarf);

  // hazirla spoils a good key file in one way; neden is the start of the message that the next
  // seal must give.
  struct Durum {
    const char* ad;
    std::function<void()> hazirla;
    std::string neden;  // what the failed seal says
  };
  const fs::path hedef = klasor_.yol() / "hedef";
  const std::string kullanilamaz = "anahtar dosyası kullanılamaz (";
  // The key is 32 bytes, so 31 and 33 test both sides of the length check. The lambdas capture by
  // reference and run later, inside the loop, after the good key has been put back.
  std::vector<Durum> durumlar = {
      {"başkaları okuyabilir", [&] { fs::permissions(anahtar, fs::perms(0644)); },
       kullanilamaz + "başkalarına açık): " + anahtar.string()},
      {"kısa", [&] { test::dosya_yaz(anahtar, gercek.substr(0, 31)); },
       kullanilamaz + "boyu yanlış)"},
      {"uzun", [&] { test::dosya_yaz(anahtar, gercek + "x"); }, kullanilamaz + "boyu yanlış)"},
      {"boş", [&] { test::dosya_yaz(anahtar, ""); }, kullanilamaz + "boyu yanlış)"},
      {"klasör",
       [&] {
         fs::remove(anahtar);
         fs::create_directory(anahtar);
       },
       kullanilamaz + "düz dosya değil)"},
      {"bağ",
       [&] {
         // The link's target has the right bytes and the right mode, so being a link is the one
         // thing wrong with the key path.
         test::dosya_yaz(hedef, gercek);
         fs::permissions(hedef, fs::perms(0600));
         fs::remove(anahtar);
         fs::create_symlink(hedef, anahtar);
       },
       "anahtar dosyası açılamadı: " + anahtar.string() + ": " + std::strerror(ELOOP)},
  };
  // Giving a file to another user needs root, so this row is added only when the test runs as
  // root.
  if (::geteuid() == 0) {
    durumlar.push_back({"başka kullanıcının",
                        [&] { ASSERT_EQ(::chown(anahtar.c_str(), 4242, 4242), 0); },
                        kullanilamaz + "başka kullanıcının)"});
  }
  for (auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    test::dosya_yaz(anahtar, gercek);
    fs::permissions(anahtar, fs::perms(0600));
    d.hazirla();
    EXPECT_EQ(zarfi_ac(zarf.deger()), std::nullopt);
    auto s = sifrele("yeni");  // a bad key is never replaced
    ASSERT_FALSE(s);
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // message is left free.
    EXPECT_EQ(s.hata().mesaj.rfind(d.neden, 0), 0u) << s.hata().mesaj;
    std::error_code ec;
    // remove_all also copes with the row that left a directory, and it removes a link rather than
    // its target. Without this the next row would write its key into the directory or through the
    // link.
    fs::remove_all(anahtar, ec);
  }
  test::dosya_yaz(anahtar, gercek);
  fs::permissions(anahtar, fs::perms(0600));
  // With the first key's bytes back in place the old envelope opens again, so it was the state of
  // the key file that kept it closed.
  EXPECT_EQ(zarfi_ac(zarf.deger()), "değer");
}

TEST_F(LinuxMuhurTest, AnahtarKlasoruYaratilamazsaMuhurlenmez) {
  const fs::path dosya = klasor_.yol() / "dosya";
  test::dosya_yaz(dosya, "klasör değil");
  ortam_.yapilandirmayi_degistir(dosya);
  // Each form of sealing fails with the reason: the key's path runs
  // through a file.
  const std::string neden = "anahtar dosyası açılamadı: " +
                            (dosya / "com.quorin.velmora" / "muhur.anahtar").string() + ": " +
                            std::strerror(ENOTDIR);
  for (const auto& s : {sifrele("x"), zarfla("x"), metin_sifrele("x")}) {
    ASSERT_FALSE(s);
    EXPECT_EQ(s.hata().mesaj, neden);
  }
  ortam_.yapilandirmayi_degistir("goreli/yol");  // relative: falls back to HOME
  // HOME points into the temporary folder, so the fallback key lands there and not in the real
  // home of whoever runs the test.
  test::OrtamDegiskeni ev("HOME", (klasor_.yol() / "ev").string());
  auto zarf = zarfla("x");
  ASSERT_TRUE(zarf);
  EXPECT_TRUE(
      fs::exists(klasor_.yol() / "ev" / ".config" / "com.quorin.velmora" / "muhur.anahtar"));
}

TEST_F(LinuxMuhurTest, IlkMuhurAyniAndaTekAnahtarYaratir) {
  // Each slot is empty until its thread fills it. The vector is never resized and each thread
  // writes its own slot, so no lock is needed; the joins come before the first read.
  std::vector<std::optional<Sonuc<std::string>>> bloblar(8);
  std::vector<std::thread> iplikler;
  for (std::size_t i = 0; i < bloblar.size(); ++i) {
    iplikler.emplace_back([&bloblar, i] { bloblar[i] = sifrele("eş zamanlı"); });
  }
  for (auto& t : iplikler) t.join();
  for (const auto& b : bloblar) {
    ASSERT_TRUE(b && *b) << (b ? b->hata().mesaj : "");
    // If two threads had each kept a key of their own, the blobs sealed with the key that lost
    // would not open here.
    EXPECT_EQ(sifre_coz(b->deger()), "eş zamanlı");
  }
}

}  // namespace
}  // namespace velmora
