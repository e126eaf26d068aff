/*
 * Checks signature verification and public key decoding against signatures made by the real
 * minisign tool. The helpers take a Base64 signature file apart into lines, alter one part and put
 * it together again, so that each refusal can be traced to a single change.
 */
#include "guncelleme/imza.h"

#include <gtest/gtest.h>

#include <sstream>

#include "guncelleme/imzaci.h"
#include "yapi_ayarlari.h"

namespace velmora {
namespace {

// The signature file as its four lines.
std::vector<std::string> satirlar(const std::string& imza_base64) {
  std::vector<std::string> r;
  // getline drops the line ends and yields no empty last entry, so birlestir can restore the file
  // by adding one newline per line.
  std::istringstream s(test::base64_coz(imza_base64));
  for (std::string satir; std::getline(s, satir);) r.push_back(satir);
  return r;
}

std::string birlestir(const std::vector<std::string>& satirlar) {
  std::string r;
  for (const auto& s : satirlar) r += s + "\n";
  return test::base64(r);
}

// Changes one byte of the decoded key line (line 1) at `konum`.
std::string imza_satirini_boz(const std::string& imza, std::size_t konum) {
  // The decoded line holds 2 algorithm bytes, 8 key id bytes and 64 signature bytes, so konum 3
  // hits the key id and konum 40 the signature. konum must lie inside that line.
  auto s = satirlar(imza);
  std::string ham = test::base64_coz(s[1]);
  ham[konum] = static_cast<char>(ham[konum] ^ 0x01);
  s[1] = test::base64(ham);
  return birlestir(s);
}

// Each test gets its own key pair, and anahtar_ is decoded from imzaci_ before the body runs; a
// failed ASSERT in SetUp skips the body.
class ImzaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto a = acik_anahtar_coz(imzaci_.acik_anahtar());
    ASSERT_TRUE(a) << a.hata().mesaj;
    anahtar_ = a.deger();
  }
  test::Imzaci imzaci_;
  AcikAnahtar anahtar_;
  const std::string veri_ = std::string("#!/bin/sh\necho yeni\n") + std::string(5000, 'x');
};

TEST_F(ImzaTest, OnOzetliVeEskiBicimDogrulanir) {
  const auto s = imza_dogrula(anahtar_, imzaci_.imzala(veri_, "surum:1.2.3 file:x"), veri_);
  ASSERT_TRUE(s) << s.hata().mesaj;
  EXPECT_EQ(s.deger(), "surum:1.2.3 file:x");  // the trusted comment, for the version check
  // The last argument asks for the legacy form, which signs the file itself instead of its hash.
  EXPECT_TRUE(imza_dogrula(anahtar_, imzaci_.imzala(veri_, "", true), veri_));
  auto algoritma = [](const std::string& imza) {
    return test::base64_coz(satirlar(imza)[1]).substr(0, 2);
  };
  EXPECT_EQ(algoritma(imzaci_.imzala(veri_)), "ED");  // prehashed
  EXPECT_EQ(algoritma(imzaci_.imzala(veri_, "", true)), "Ed");
}

TEST_F(ImzaTest, HerBozulmaReddedilir) {
  const std::string imza = imzaci_.imzala(veri_, "timestamp:1 file:x");
  // Leaves the file's signature intact; only the second signature, which also covers the trusted
  // comment, can reveal this change.
  auto yorumu_degistir = [&] {
    auto s = satirlar(imza);
    s[2] = "trusted comment: timestamp:2 file:x";
    return birlestir(s);
  };
  auto algoritmayi_degistir = [&] {
    auto s = satirlar(imza);
    std::string ham = test::base64_coz(s[1]);
    ham[1] = 'd';  // claims "Ed" for a prehashed signature
    s[1] = test::base64(ham);
    return birlestir(s);
  };
  std::string bozuk_veri = veri_;
  bozuk_veri[10] ^= 1;
  // A second key pair with its own key id, so its valid signature is refused for the id.
  test::Imzaci baska;

  const struct {
    const char* ad;
    std::string imza;
    std::string veri;
    const char* neden;
  } durumlar[] = {
      {"dosya", imza, bozuk_veri, "the file does not match its signature"},
      {"imza", imza_satirini_boz(imza, 40), veri_, "the file does not match its signature"},
      {"guvenilir yorum", yorumu_degistir(), veri_, "the trusted comment does not match"},
      {"anahtar kimligi", imza_satirini_boz(imza, 3), veri_, "the key id does not match"},
      {"baska anahtar", baska.imzala(veri_), veri_, "the key id does not match"},
      {"algoritma", algoritmayi_degistir(), veri_, "the file does not match its signature"},
      {"base64 degil", "***", veri_, "not valid Base64"},
      {"eksik satir", test::base64("untrusted comment: x\nRWQ\n"), veri_, "malformed"},
      {"bos", "", veri_, "malformed"},
  };
  for (const auto& d : durumlar) {
    auto s = imza_dogrula(anahtar_, d.imza, d.veri);
    ASSERT_FALSE(s) << d.ad;
    // Only a part of the message is compared, enough to prove that the refusal came for the
    // intended reason.
    EXPECT_NE(s.hata().mesaj.find(d.neden), std::string::npos) << d.ad << ": " << s.hata().mesaj;
  }
}

TEST(AcikAnahtarTest, UrununAnahtariOkunurBozuklarOkunmaz) {
  EXPECT_TRUE(acik_anahtar_coz(yapi::GUNCELLEME_ANAHTARI));
  // Ends with its own newline, so the texts built from it below have complete lines.
  const std::string satir2 = "RWQ0tQZBY+c8yEOfwW13MWzTOqeWI5h+TXtnonoU5FCOcjPaDKPt8+bR\n";
  EXPECT_TRUE(acik_anahtar_coz(test::base64("untrusted comment: k\n" + satir2)));
  for (const std::string& bozuk : {
           std::string(""), std::string("not base64!"),
           test::base64(satir2),                                         // no comment line
           test::base64("untrusted comment: k\nRWQ0tQZBY+c8yEOf\n"),     // short key line
           test::base64("untrusted comment: k\n" + satir2 + "extra\n"),  // three lines
       }) {
    EXPECT_FALSE(acik_anahtar_coz(bozuk)) << bozuk;
  }
}

}  // namespace
}  // namespace velmora
