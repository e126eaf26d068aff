// The spooler under wine, which hands printing to CUPS: tests/ev/cupsd.sh,
// started by CTest around this program, runs a private scheduler (reached
// through CUPS_SERVER) with the raw queue "VelmoraFis", whose jobs its
// listener appends to a file.
#include <gtest/gtest.h>

#include <chrono>

#include "ortak/bekle.h"
#include "ortak/gecici_klasor.h"
#include "yazici/yazici.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

TEST(YaziciWindows, KuyrukListedeHamIsAynenUlasir) {
  // Wine copies the CUPS queues into its registry when a process loads the
  // spooler, and skips that while another process is at it: the list may
  // come a moment later, through the other process's copy.
  std::optional<Yazici> y;
  ASSERT_TRUE(test::bekle(
      [&] {
        for (const auto& a : yazicilari_listele()) {
          if (a.ad == "VelmoraFis") y = a;
        }
        return y.has_value();
      },
      20s));
  EXPECT_TRUE(y->hazir);

  std::string veri = "\x1b@Velmora fiş\n";
  for (int i = 0; i < 256; ++i) veri += static_cast<char>(i);
  veri += "\x1dV\x01";
  ASSERT_TRUE(yazdir("VelmoraFis", veri));
  const std::filesystem::path cikti = VELMORA_EV_DURUMU "/yazici.bin";
  ASSERT_TRUE(test::bekle([&] { return test::dosya_oku(cikti).size() >= veri.size(); }, 20s));
  EXPECT_EQ(test::dosya_oku(cikti), veri);
}

TEST(YaziciWindows, BilinmeyenAdAcilamadi) {
  auto s = yazdir("Velmora-olmayan", "x");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.hata().mesaj, "Yazıcı açılamadı");
}

}  // namespace
}  // namespace velmora
