// Requests on the shell's main loop (a GLib loop here, as the GTK shell's):
// the task, the client's waits and the answer stay on that thread, and a
// request on its way when the loop ends is still answered once, when the
// client goes.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "ortak/glib_izlegi_linux.h"
#include "ortak/ornek_sunucu.h"
#include "ortak/vekil_ortami.h"
#include "vekil/sema_isleyici.h"

namespace velmora {
namespace {

struct Cevap {
  Yanit yanit;
  std::thread::id nerede;
};

std::future<Cevap> dongude_iste(test::GlibIzlegi& izlek, test::VekilOrtami& o, std::string yol,
                                std::atomic<int>* kac = nullptr) {
  auto soz = std::make_shared<std::promise<Cevap>>();
  auto gelecek = soz->get_future();
  izlek.dongu()->gonder([&o, yol = std::move(yol), soz, kac] {
    istegi_baslat(o.paylasilan(), Istek{"GET", "velmora://localhost" + yol, {}, {}},
                  [soz, kac](Yanit y) {
                    if (kac && kac->fetch_add(1) > 0) return;
                    soz->set_value({std::move(y), std::this_thread::get_id()});
                  });
  });
  return gelecek;
}

TEST(KabukDongusuTest, IstekAldigiIzlekteYanitlanir) {
  test::OrnekSunucu sunucu;
  test::GlibIzlegi izlek;
  test::VekilOrtami o(sunucu.adres(), std::nullopt, HttpAyarlari{}, izlek.dongu());
  struct Durum {
    const char* ad;
    std::string yol;
    int durum;
  };
  const Durum durumlar[] = {
      {"forwarded", "/api/ping", 200},
      {"a page, stored on the way", "/login", 200},
      {"the program's own endpoint", "/__masaustu/durum", 200},
  };
  for (const auto& d : durumlar) {
    auto c = dongude_iste(izlek, o, d.yol).get();
    EXPECT_EQ(c.yanit.durum, d.durum) << d.ad;
    EXPECT_EQ(c.nerede, izlek.kimlik()) << d.ad;
  }
  // The server gone: the stored page, still from the loop's thread.
  sunucu.durdur();
  auto c = dongude_iste(izlek, o, "/login").get();
  EXPECT_EQ(c.yanit.durum, 200);
  EXPECT_EQ(c.nerede, izlek.kimlik());
}

TEST(KabukDongusuTest, DonguBittiktenSonraIstemciGidinceYoldakiIstekBirKezYanitlanir) {
  test::OrnekSunucu sunucu;
  test::GlibIzlegi izlek;
  std::atomic<int> kac{0};
  std::future<Cevap> c;
  {
    test::VekilOrtami o(sunucu.adres(), std::nullopt, HttpAyarlari{}, izlek.dongu());
    c = dongude_iste(izlek, o, "/test/yavas?ms=3000&tur=application/json", &kac);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    izlek.durdur();
    // What the state's end does first; the task's answer can no longer go
    // back through the loop.
    o.uyg().istemci.reset();
  }
  ASSERT_EQ(c.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(c.get().yanit.durum, 503);
  EXPECT_EQ(kac.load(), 1);
}

}  // namespace
}  // namespace velmora
