// A scan from a serial reader reaches a real page's `velmora-barkod`
// listener unchanged, quotation marks and backslashes included.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ortak/kabuk_ortami.h"
#include "ortak/socat_cifti.h"
#include "seri/seri_okuyucu.h"
#include "uygulama/pencere.h"
#include "vekil/sayfa_kanali.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

TEST(BarkodUctanUca, TaramaSayfayaDegismedenUlasir) {
  test::KabukOrtami o;
  if (!o.hazir()) GTEST_SKIP() << "Xvfb yok: " << o.neden();
  pencere_sayaci = 1;
  test::SocatCifti cift(o.klasor() / "okuyucu", o.klasor() / "yazici");
  ASSERT_TRUE(cift.baslat());

  // Each scan is reported as JSON, so the test sees exactly what `detail` held.
  o.sayfa("/dashboard",
          "<script>let n = 0;"
          "window.addEventListener('velmora-barkod', (e) => "
          "bildir('barkod' + (n++), JSON.stringify({tur: typeof e.detail, detay: e.detail})));"
          "bildir('hazir', '1');</script>");
  o.baslat([](kabuk::GtkKabuk& k) { return ana_pencereyi_ac(k, "0.5.0"); });
  ASSERT_TRUE(o.sonuc("hazir"));

  // The sink start-up installs: the injection script into every window.
  kabuk::GtkKabuk* kabuk = &o.kabuk();
  auto okuyucu = SeriOkuyucu::olustur(
      [kabuk](std::string tarama) { kabuk->betik_hepsinde(barkod_betigi(tarama)); });
  okuyucu->baslat({cift.okuyucu_ucu().string(), 9600});
  ASSERT_TRUE(test::bekle([&] { return okuyucu->durum().bagli; }, 2000ms));

  const std::vector<std::string> taramalar = {
      "a\"b\\c",
      "\"}));window.kirildi=1;//",
      "x\xE2\x80\xA8y '</script>' Fiş",
  };
  for (std::size_t i = 0; i < taramalar.size(); ++i) {
    ASSERT_TRUE(cift.yaz(taramalar[i] + "\r"));
    const auto gelen = o.sonuc("barkod" + std::to_string(i));
    ASSERT_TRUE(gelen) << taramalar[i];
    const auto j = nlohmann::json::parse(*gelen);
    EXPECT_EQ(j["tur"], "string");
    EXPECT_EQ(j["detay"].get<std::string>(), taramalar[i]);
  }

  okuyucu->baslat({"", 9600});
  std::this_thread::sleep_for(150ms);  // the reader thread holds the shell through its sink
  o.durdur();
}

}  // namespace
}  // namespace velmora
