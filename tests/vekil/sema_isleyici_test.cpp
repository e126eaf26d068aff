// The scheme handler reads the application state from its slot for each
// request: until start-up has put the state there, every request gets 503;
// from then on each one is routed.
#include "vekil/sema_isleyici.h"

#include <gtest/gtest.h>

#include <memory>

#include "kabuk/bos_kabuk.h"
#include "temel/calisma.h"

namespace velmora {
namespace {

TEST(SemaIsleyici, YuvaDolanaKadar503SonraYonlendirir) {
  kabuk::BosKabuk kabuk;
  auto yuva = std::make_shared<UygulamaYuvasi>();
  kabuk.sema_kaydet("velmora", sema_isleyicisi(yuva));
  // An address the task refuses by itself, so no server or database is needed.
  const Istek istek{"GET", "velmora://baska.test/", {}, {}};

  const auto once = kabuk.istek("velmora", istek).get();
  EXPECT_EQ(once.durum, 503);
  EXPECT_EQ(once.govde, "uygulama hazır değil");

  auto uyg = std::make_shared<Uygulama>();
  uyg->calisma = Calisma::olustur(1, 1);
  yuva->koy(uyg);
  const auto sonra = kabuk.istek("velmora", istek).get();
  EXPECT_EQ(sonra.durum, 400);
  EXPECT_EQ(sonra.govde, "geçersiz adres");
  uyg->calisma->durdur();
}

}  // namespace
}  // namespace velmora
