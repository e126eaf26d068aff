#include "temel/calisma.h"

#include <gtest/gtest.h>

#include <asio/use_future.hpp>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmora {
namespace {

asio::awaitable<std::size_t> uzunluk(std::shared_ptr<Calisma> c, std::string metin) {
  auto is = [metin, ek = std::string(64, 'e')] { return metin.size() + ek.size(); };
  co_return co_await c->engelleyerek(std::move(is));
}

asio::awaitable<void> yaz(std::shared_ptr<Calisma> c, std::string* hedef) {
  auto is = [hedef, metin = std::string(80, 'y')] { *hedef = metin; };
  co_await c->engelleyerek(std::move(is));
}

// The work's captures must be owned by exactly one frame: a heap-owning
// capture that were destroyed twice would corrupt the allocator here.
TEST(CalismaTest, EngelleyiciIsSonucunuVerirYakalamalarBirKezYokEdilir) {
  auto c = Calisma::olustur(2, 2);
  for (int i = 0; i < 300; ++i) {
    const std::string metin(static_cast<std::size_t>(40 + i % 7), 'x');
    EXPECT_EQ(asio::co_spawn(c->baglam(), uzunluk(c, metin), asio::use_future).get(),
              metin.size() + 64);
  }
  std::string hedef;
  asio::co_spawn(c->baglam(), yaz(c, &hedef), asio::use_future).get();
  EXPECT_EQ(hedef, std::string(80, 'y'));
  c->durdur();
}

// What the job gave, as text: its value, or its failure's kind and message
// (a Sonuc cannot be a future's value: it has no empty state).
asio::awaitable<std::string> atan(std::shared_ptr<Calisma> c, int tur) {
  auto is = [tur]() -> Sonuc<int> {
    if (tur == 0) throw std::runtime_error("disk bozuk");
    if (tur == 1) throw 7;
    return 5;
  };
  Sonuc<int> yedek = hata(Hata::Tur::Sistem, "iç hata");
  const Sonuc<int> s = co_await c->engelleyerek_ya_da(std::move(is), std::move(yedek));
  if (s) co_return std::to_string(s.deger());
  co_return (s.hata().tur == Hata::Tur::Sistem ? "sistem: " : "?: ") + s.hata().mesaj;
}

// A job that throws gives the stand-in, with the exception's text when it
// has one, so whoever records the failure (the outbox's replay) says why.
TEST(CalismaTest, YedekIstisnaninMetniniTasir) {
  auto c = Calisma::olustur(2, 2);
  const std::vector<std::pair<int, std::string>> durumlar = {
      {0, "sistem: iç hata: disk bozuk"}, {1, "sistem: iç hata"}, {2, "5"}};
  for (const auto& [tur, beklenen] : durumlar) {
    EXPECT_EQ(asio::co_spawn(c->baglam(), atan(c, tur), asio::use_future).get(), beklenen) << tur;
  }
  c->durdur();
}

asio::awaitable<std::vector<int>> sirayla_okunan(std::shared_ptr<Calisma> c,
                                                 std::vector<int>* yazilan, std::mutex* mu) {
  auto oku = [yazilan, mu] {
    std::lock_guard<std::mutex> k(*mu);
    return *yazilan;
  };
  co_return co_await c->sirayla_bekle(std::move(oku));
}

// Ordered jobs run one after another in the order handed in, none on the
// loop thread, one that throws stops none after it, and a read through
// sirayla_bekle sees every job handed in before it: a request that reads
// after an answer was handed over for storing finds it.
TEST(CalismaTest, SiraliIslerSirayiKorurDongudeCalismazOkumaOncekileriGorur) {
  auto c = Calisma::olustur(1, 4);
  const std::thread::id dongu =
      asio::co_spawn(
          c->baglam(),
          []() -> asio::awaitable<std::thread::id> { co_return std::this_thread::get_id(); },
          asio::use_future)
          .get();
  std::mutex mu;
  std::vector<int> yazilan;
  bool dongude = false;
  constexpr int N = 200;
  for (int i = 0; i < N; ++i) {
    c->sirayla([&, i] {
      if (i % 50 == 7) throw std::runtime_error("atan iş");
      std::lock_guard<std::mutex> k(mu);
      if (std::this_thread::get_id() == dongu) dongude = true;
      yazilan.push_back(i);
    });
  }
  const std::vector<int> okunan =
      asio::co_spawn(c->baglam(), sirayla_okunan(c, &yazilan, &mu), asio::use_future).get();
  std::vector<int> beklenen;
  for (int i = 0; i < N; ++i) {
    if (i % 50 != 7) beklenen.push_back(i);
  }
  EXPECT_EQ(okunan, beklenen);
  EXPECT_FALSE(dongude);
  c->durdur();
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The end of the program waits for the queued writes, but not for ever.
TEST(CalismaTest, SirayiBitirOncekiIsleriBeklerTakilanaSinirKoyar) {
  auto c = Calisma::olustur(1, 2);
  std::atomic<bool> yazildi{false};
  c->sirayla([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    yazildi = true;
  });
  EXPECT_TRUE(c->sirayi_bitir(std::chrono::seconds(10)));
  EXPECT_TRUE(yazildi);

  std::promise<void> birak;
  auto birakildi = birak.get_future().share();
  c->sirayla([birakildi] { birakildi.wait(); });
  EXPECT_FALSE(c->sirayi_bitir(std::chrono::milliseconds(50)));
  birak.set_value();
  EXPECT_TRUE(c->sirayi_bitir(std::chrono::seconds(10)));
  c->durdur();
}

}  // namespace
}  // namespace velmora
