/*
 * Checks the log: nothing is written until a path is fixed, the first path fixed stays, and each
 * call then appends one line of milliseconds, a space and the message. A file already over
 * 1'048'576 bytes is emptied first. The path outlives a single test, so the fixture resets it
 * around each one.
 */
#include "temel/gunluk.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "ortak/gecici_klasor.h"

namespace velmora {
namespace {

// getline drops the final newline, so text ending in "\n" gives no extra empty line.
std::vector<std::string> satirlar(const std::string& metin) {
  std::vector<std::string> r;
  std::istringstream s(metin);
  for (std::string satir; std::getline(s, satir);) r.push_back(satir);
  return r;
}

class GunlukTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gunluk_sifirla_test();
    yol_ = klasor_.yol() / "velmora.log";
  }
  // Runs before klasor_ is destroyed, so the log does not keep a path into a deleted folder.
  void TearDown() override { gunluk_sifirla_test(); }
  test::GeciciKlasor klasor_;
  std::filesystem::path yol_;
};

TEST_F(GunlukTest, YolSabitlenmedenHicbirSeyYazmaz) {
  gunluk_yaz("kayıp");
  EXPECT_FALSE(std::filesystem::exists(yol_));
}

TEST_F(GunlukTest, SatirBicimiVeSiraAyniMilisaniyedeKorunur) {
  gunluk_yolunu_sabitle(yol_);
  gunluk_yaz("birinci");
  gunluk_yaz("ikinci: ayrıntı");
  const auto s = satirlar(test::dosya_oku(yol_));
  ASSERT_EQ(s.size(), 2u);
  // Split at the first space only, since the message may contain spaces itself.
  const auto bosluk1 = s[0].find(' ');
  const auto bosluk2 = s[1].find(' ');
  EXPECT_EQ(s[0].substr(bosluk1 + 1), "birinci");
  EXPECT_EQ(s[1].substr(bosluk2 + 1), "ikinci: ayrıntı");
  const long long t1 = std::stoll(s[0].substr(0, bosluk1));
  const long long t2 = std::stoll(s[1].substr(0, bosluk2));
  EXPECT_GT(t1, 1'600'000'000'000LL);
  // Both lines may fall in the same millisecond, so equal times are allowed.
  EXPECT_LE(t1, t2);
  EXPECT_EQ(test::dosya_oku(yol_).find('\r'), std::string::npos);
}

TEST_F(GunlukTest, IlkSabitlemeGecerli) {
  gunluk_yolunu_sabitle(yol_);
  gunluk_yolunu_sabitle(klasor_.yol() / "baska.log");
  gunluk_yaz("x");
  EXPECT_TRUE(std::filesystem::exists(yol_));
  EXPECT_FALSE(std::filesystem::exists(klasor_.yol() / "baska.log"));
}

struct BoyutDurumu {
  std::size_t boyut;
  bool bosaltilir;
};

class GunlukBoyutTest : public GunlukTest, public ::testing::WithParamInterface<BoyutDurumu> {};

TEST_P(GunlukBoyutTest, SinirinOtesindeBosaltilir) {
  const auto [boyut, bosaltilir] = GetParam();
  // The old content is in place before the path is fixed, as it would be when a program starts
  // again.
  test::dosya_yaz(yol_, std::string(boyut, 'a'));
  gunluk_yolunu_sabitle(yol_);
  gunluk_yaz("yeni");
  const std::string icerik = test::dosya_oku(yol_);
  if (bosaltilir) {
    ASSERT_EQ(satirlar(icerik).size(), 1u);
    EXPECT_NE(icerik.find(" yeni\n"), std::string::npos);
    // A new line starts with its time, so a leading 'a' would be old content.
    EXPECT_NE(icerik[0], 'a');
  } else {
    EXPECT_GT(icerik.size(), boyut);
    EXPECT_EQ(icerik.substr(0, boyut), std::string(boyut, 'a'));
  }
}

// The limit itself is still allowed: 1'048'576 bytes are kept and one more empties the file. The
// size becomes the test's name, so no size may appear twice.
INSTANTIATE_TEST_SUITE_P(Sinir, GunlukBoyutTest,
                         ::testing::Values(BoyutDurumu{0, false}, BoyutDurumu{1'048'575, false},
                                           BoyutDurumu{1'048'576, false},
                                           BoyutDurumu{1'048'577, true},
                                           BoyutDurumu{2'000'000, true}),
                         [](const auto& bilgi) { return std::to_string(bilgi.param.boyut); });

}  // namespace
}  // namespace velmora
