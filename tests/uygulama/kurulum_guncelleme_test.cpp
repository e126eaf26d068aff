#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "guncelleme/guncelleyici.h"
#include "kabuk/bos_kabuk.h"
#include "ortak/uygulama_ortami.h"
#include "uygulama/kurulum.h"

namespace velmora {
namespace {

// The entry builds the updater component from the product record and hands
// it to start-up, which puts it into the application state; the state
// reaches the scheme handler's slot, so requests are answered.
TEST(KurulumGuncelleme, GirisGuncelleyiciyiUrunKaydindanVerir) {
  test::UygulamaOrtami ortam;
  kabuk::BosKabuk kabuk;
  auto yuva = std::make_shared<UygulamaYuvasi>();
  auto kod = std::async(std::launch::async, [&] { return giris(kabuk, false, yuva); });

  std::shared_ptr<Uygulama> uyg;
  for (int i = 0; i < 1000 && !(uyg = yuva->al()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(uyg);
  ASSERT_TRUE(uyg->guncelleyici);
  // The built-in feed address and key are usable: an updater can be had.
  auto g = uyg->guncelleyici->guncelleyici_al(uyg->surum);
  EXPECT_TRUE(g) << g.hata().mesaj;
  // The handler giris registered reads the same slot: a request is routed,
  // not refused as "uygulama hazır değil".
  auto y = kabuk.istek("velmora", Istek{"GET", "velmora://localhost/__masaustu/guncelleme", {}, {}})
               .get();
  EXPECT_EQ(y.durum, 200) << y.govde;

  kabuk.bitir();
  EXPECT_EQ(kod.get(), 0);
}

}  // namespace
}  // namespace velmora
