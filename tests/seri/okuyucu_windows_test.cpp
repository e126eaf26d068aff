// The reader on a real COM port under wine: tests/ev/seri_com9.sh, started by
// CTest around this program, links a pty to COM9 and sends a scan every 0.3 s.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "ortak/bekle.h"
#include "seri/seri_okuyucu.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

struct Toplayici {
  std::mutex mu;
  std::vector<std::string> taramalar;
  std::size_t adet() {
    std::lock_guard<std::mutex> k(mu);
    return taramalar.size();
  }
};

TEST(OkuyucuWindows, Com9TaramalariniOkurOlmayanPortMetniniVerir) {
  auto t = std::make_shared<Toplayici>();
  auto o = SeriOkuyucu::olustur([t](std::string s) {
    std::lock_guard<std::mutex> k(t->mu);
    t->taramalar.push_back(std::move(s));
  });

  o->baslat({"COM9", 9600});
  ASSERT_TRUE(test::bekle([&] { return t->adet() >= 2; }, 10s)) << o->durum().hata.value_or("");
  {
    std::lock_guard<std::mutex> k(t->mu);
    EXPECT_EQ(t->taramalar[0], "8690000000019");
    EXPECT_EQ(t->taramalar[1], "8690000000019");
  }
  EXPECT_TRUE(o->durum().bagli);

  o->baslat({"COM42", 9600});
  ASSERT_TRUE(test::bekle([&] { return o->durum().hata.has_value(); }, 5s));
  EXPECT_EQ(o->durum().hata, "COM42 bulunamadı: okuyucu takılı mı?");
  EXPECT_FALSE(o->durum().bagli);

  o->baslat({"", 9600});
  std::this_thread::sleep_for(150ms);  // the reader sees its end before `t` goes
}

}  // namespace
}  // namespace velmora
