// Start-up starts the serial reader from stored settings, and its scans go
// into every window as the page event.
#include <gtest/gtest.h>

#include <thread>

#include "depo/ayar.h"
#include "kabuk/bos_kabuk.h"
#include "ortak/ortam_degiskeni.h"
#include "ortak/pty.h"
#include "ortak/socat_cifti.h"
#include "ortak/uygulama_ortami.h"
#include "seri/seri_okuyucu.h"
#include "temel/gunluk.h"
#include "uygulama/kurulum.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

class KurulumSeriTest : public ::testing::Test {
 protected:
  // Writes "seri" into a fresh database, as an earlier run would have.
  void sakla(const std::string& deger) {
    kabuk::BosKabuk k;
    auto s = kurulum(k, "0.5.0");
    ASSERT_TRUE(s);
    ayar_yaz(*s.deger()->veritabani, "seri", deger);
    s.deger()->okuyucu->baslat({"", 9600});
    gunluk_sifirla_test();
  }

  test::UygulamaOrtami ortam_;
};

TEST_F(KurulumSeriTest, GecerliAyarOkuyucuyuBaslatirTaramaPencerelereGider) {
  test::SocatCifti cift(ortam_.xdg() / "okuyucu", ortam_.xdg() / "yazici");
  ASSERT_TRUE(cift.baslat());
  // Settings name device paths; the link points at /dev/pts/N.
  const auto aygit = std::filesystem::read_symlink(cift.okuyucu_ucu()).string();
  ASSERT_TRUE(aygit.starts_with("/dev/pts/")) << aygit;
  sakla(R"({"hiz":9600,"port":")" + aygit + R"("})");

  kabuk::BosKabuk kabuk;
  auto s = kurulum(kabuk, "0.5.0");
  ASSERT_TRUE(s) << s.hata().mesaj;
  auto okuyucu = s.deger()->okuyucu;
  ASSERT_TRUE(test::bekle([&] { return okuyucu->durum().bagli; }, 2000ms));
  ASSERT_TRUE(cift.yaz("a\"b\\c\r"));
  ASSERT_TRUE(test::bekle([&] { return !kabuk.betikler().empty(); }, 2000ms));
  EXPECT_EQ(
      kabuk.betikler(),
      std::vector<std::string>{
          R"js(window.dispatchEvent(new CustomEvent('velmora-barkod',{detail:"a\"b\\c"})))js"});

  okuyucu->baslat({"", 9600});
  std::this_thread::sleep_for(150ms);  // the thread holds the shell through its sink
}

TEST_F(KurulumSeriTest, KullanilamayanAyarOkuyucuyuKapaliBirakir) {
  // Settings stored before the device rule existed fail it now: the reader
  // must not open a terminal or another device at start-up.
  test::Pty pty;
  ASSERT_TRUE(pty.hazir());
  test::OrtamDegiskeni izin("VELMORA_SERI_PTY_IZNI", "0");
  const std::vector<std::string> degerler = {R"({"hiz":9600,"port":"COM3"})",
                                             R"({"hiz":4800,"port":"/dev/ttyUSB0"})",
                                             "bozuk",
                                             R"({"port":"/dev/ttyUSB0"})",
                                             R"({"hiz":9600,"port":"/dev/null"})",
                                             R"({"hiz":9600,"port":"/dev/zero"})",
                                             R"({"hiz":9600,"port":"/dev/ttyUSB-yok"})",
                                             R"({"hiz":9600,"port":")" + pty.yol() + R"("})"};
  for (const std::string& deger : degerler) {
    SCOPED_TRACE(deger);
    sakla(deger);
    kabuk::BosKabuk kabuk;
    auto s = kurulum(kabuk, "0.5.0");
    ASSERT_TRUE(s) << s.hata().mesaj;
    std::this_thread::sleep_for(100ms);
    const auto d = s.deger()->okuyucu->durum();
    EXPECT_FALSE(d.bagli);
    EXPECT_FALSE(d.hata);
    gunluk_sifirla_test();
  }
  EXPECT_FALSE(std::filesystem::exists(ortam_.xdg() / "com.quorin.velmora" / "velmora.log"));
}

}  // namespace
}  // namespace velmora
