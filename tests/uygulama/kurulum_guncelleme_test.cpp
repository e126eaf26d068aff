#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "guncelleme/guncelleyici.h"
#include "kabuk/bos_kabuk.h"
#include "ortak/uygulama_ortami.h"
#include "uygulama/kurulum.h"

namespace velmora {
namespace {

// The entry registers the updater component from the product record, and
// start-up hands it to the application state.
TEST(KurulumGuncelleme, GirisGuncelleyiciyiUrunKaydindanKaydeder) {
  test::UygulamaOrtami ortam;
  kabuk::BosKabuk kabuk;
  auto kod = std::async(std::launch::async, [&] { return giris(kabuk); });

  std::shared_ptr<Uygulama> uyg;
  for (int i = 0; i < 1000 && !(uyg = kabuk.durum<Uygulama>()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(uyg);
  ASSERT_TRUE(uyg->guncelleyici);
  EXPECT_EQ(uyg->guncelleyici, kabuk.durum<GuncelleyiciBileseni>());
  // The built-in feed address and key are usable: an updater can be had.
  auto g = uyg->guncelleyici->guncelleyici_al(uyg->surum);
  EXPECT_TRUE(g) << g.hata().mesaj;

  kabuk.bitir();
  EXPECT_EQ(kod.get(), 0);
}

}  // namespace
}  // namespace velmora
