#include "depo/muhur.h"

#include <gtest/gtest.h>

#include "ortak/gecici_klasor.h"
#include "ortak/muhur_ortami.h"
#include "temel/base64.h"

namespace velmora {
namespace {

class MuhurTest : public ::testing::Test {
 protected:
  test::GeciciKlasor klasor_;
  test::MuhurOrtami ortam_{klasor_.yol()};
};

std::string tum_baytlar() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

TEST_F(MuhurTest, GidisDonus) {
  for (const std::string& duz : {std::string(), std::string("a"), std::string("NVS1"),
                                 tum_baytlar(), std::string(100'000, 'x')}) {
    auto blob = sifrele(duz);
    ASSERT_TRUE(blob) << blob.hata().mesaj;
    EXPECT_EQ(sifre_coz(blob.deger()), duz);
    auto zarf = zarfla(duz);
    ASSERT_TRUE(zarf) << zarf.hata().mesaj;
    EXPECT_EQ(zarf.deger().substr(0, 4), "NVS1");
    EXPECT_EQ(zarfi_ac(zarf.deger()), duz);
  }
  for (const std::string& metin :
       {std::string(), std::string("çerez=ğüşİ; değer"), std::string("is_takibi_session=abc123")}) {
    auto t = metin_sifrele(metin);
    ASSERT_TRUE(t) << t.hata().mesaj;
    EXPECT_EQ(metin_coz(t.deger()), metin);
  }
}

TEST_F(MuhurTest, AyniGirdiHerSeferindeBaskaBlobVerir) {
  auto a = sifrele("aynı");
  auto b = sifrele("aynı");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.deger(), b.deger());  // a fresh nonce each time
  EXPECT_EQ(a.deger().find("aynı"), std::string::npos);
}

TEST_F(MuhurTest, ZarfKurallari) {
  ASSERT_TRUE(sifrele("anahtar yaratılsın"));
  struct Durum {
    std::string deger;
    std::optional<std::string> beklenen;
  };
  const Durum durumlar[] = {
      {"NVS1", std::nullopt},                // an envelope with an empty blob
      {"NVS1 düz bir değer", std::nullopt},  // plain but starts with the magic
      {"NVS1" + std::string(40, '\0'), std::nullopt},
      {"", ""},
      {"N", "N"},
      {"NVS", "NVS"},
      {"NVS2 düz", "NVS2 düz"},
      {"nvs1 düz", "nvs1 düz"},
      {"<html>", "<html>"},
  };
  for (const auto& d : durumlar) {
    EXPECT_EQ(zarfi_ac(d.deger), d.beklenen) << d.deger;
  }
}

TEST_F(MuhurTest, MetinCozKanonikOlmayanBase64uReddeder) {
  // A sealed text whose Base64 ends in "==" and holds "+" or "/" somewhere,
  // so every kind of damage below can be made from it. The plain text's
  // length varies too: how long a blob is for a given text is the
  // platform's affair (a block cipher pads to its block), and only one
  // length in three ends in "==".
  std::string duz, t;
  for (int i = 0; i < 300 && (t.size() < 2 || t.substr(t.size() - 2) != "==" ||
                              t.find_first_of("+/") == std::string::npos);
       ++i) {
    duz = std::string(3 + i % 48, 'a');
    auto m = metin_sifrele(duz);
    t = m ? m.deger() : std::string();
  }
  ASSERT_EQ(t.substr(t.size() - 2), "==");
  ASSERT_NE(t.find_first_of("+/"), std::string::npos);
  ASSERT_EQ(metin_coz(t), duz);

  const std::string govde = t.substr(0, t.size() - 2);
  // Before "==" the last symbol carries 2 bits of data; its low 4 bits must be 0.
  const std::string alfabe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string artik_bit = govde;
  artik_bit.back() = alfabe[alfabe.find(artik_bit.back()) | 1];
  std::string url = t;
  for (char& c : url) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  const std::string durumlar[] = {
      govde,                                  // missing padding
      govde + "=",                            // half the padding
      t + "=",                                // extra padding
      t + "==",                               // extra padding
      t + "====",                             // a block of padding
      artik_bit + "==",                       // leftover bits
      t.substr(0, 4) + "\n" + t.substr(4),    // a line break
      t.substr(0, 4) + "\r\n" + t.substr(4),  // a CRLF line break
      t + "\n",                               // a trailing line break
      url,                                    // the URL-safe alphabet
      t + "x",                                // trailing junk
      t + "QUJD",                             // a second block after the padding
      t + std::string(1, '\0'),               // a trailing NUL
      " " + t,                                // a leading space
      t.substr(0, 8) + " " + t.substr(8),     // a space inside
      t.substr(0, 4) + "*" + t.substr(5),     // outside the alphabet
  };
  for (const auto& d : durumlar) {
    EXPECT_EQ(base64_coz(d), std::nullopt) << d;
    EXPECT_EQ(metin_coz(d), std::nullopt) << d;
  }
}

TEST_F(MuhurTest, MetinCozUtf8OlmayaniReddeder) {
  auto blob = sifrele("\xff\xfe ge\xc3");
  ASSERT_TRUE(blob);
  EXPECT_EQ(metin_coz(base64_kodla(blob.deger())), std::nullopt);
  auto gecerli = sifrele("ğ");
  ASSERT_TRUE(gecerli);
  EXPECT_EQ(metin_coz(base64_kodla(gecerli.deger())), "ğ");
  EXPECT_EQ(metin_coz(""), std::nullopt);  // valid Base64 of nothing, not a sealed blob
}

}  // namespace
}  // namespace velmora
