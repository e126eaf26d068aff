/*
 * Checks when the periodic update check runs and that the real clock's wait leaves its thread
 * free. The first test hands periyodik_denetim a virtual clock: the feed hook notes the time of
 * each request and moves the clock on, so hours of schedule pass at once. The second test runs two
 * coroutines on a runtime of its own and compares the order in which they finish.
 */
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>

#include "guncelleme/duzenek.h"

namespace velmora {
namespace {

// Virtual time: each wait is recorded and passes at once; after `sinir`
// waits the task parks until the runtime stops.
class SanalSaat final : public Saat {
 public:
  explicit SanalSaat(std::size_t sinir) : sinir_(sinir) {}

  asio::awaitable<void> bekle(std::chrono::seconds sure) override {
    std::size_t sira;
    {
      std::lock_guard<std::mutex> k(mu_);
      beklemeler_.push_back(sure.count());
      sira = beklemeler_.size();
    }
    // The wait past the limit is already recorded here, which is why a limit of 3 shows up as four
    // waits in the test.
    if (sira > sinir_) {
      asio::steady_timer park(co_await asio::this_coro::executor, std::chrono::hours(24));
      co_await park.async_wait(asio::use_awaitable);
    }
    simdi_ += sure.count();
  }

  void ilerlet(std::int64_t saniye) { simdi_ += saniye; }
  std::int64_t simdi() const { return simdi_; }
  // Returns a copy, since the test polls it while the task may still be appending.
  std::vector<std::int64_t> beklemeler() {
    std::lock_guard<std::mutex> k(mu_);
    return beklemeler_;
  }

 private:
  const std::size_t sinir_;
  std::atomic<std::int64_t> simdi_{0};
  std::mutex mu_;
  std::vector<std::int64_t> beklemeler_;
};

class ZamanlamaTest : public test::GuncellemeDuzenegi {};

TEST_F(ZamanlamaTest, IlkDenetimOtuzSaniyeSonraSonrakilerBitistenAltiSaatSonra) {
  auto saat = std::make_shared<SanalSaat>(3);
  std::mutex mu;
  std::vector<std::int64_t> denetim_zamanlari;
  int sayi = 0;
  // Each check takes 100 virtual seconds; the second one fails.
  besleme_kancasi_ = [&] {
    std::lock_guard<std::mutex> k(mu);
    denetim_zamanlari.push_back(saat->simdi());
    saat->ilerlet(100);
    besleme_ayarla(++sayi == 2 ? test::GidenCevap{500, {}, {}} : test::GidenCevap{204, {}, {}});
  };
  besleme_ayarla(test::GidenCevap{204, {}, {}});

  calisma_->baslat(periyodik_denetim(guncelleme_kaynagi(uyg_), saat));
  ASSERT_TRUE(bekle_ki([&] { return saat->beklemeler().size() == 4; }));
  EXPECT_EQ(saat->beklemeler(), (std::vector<std::int64_t>{30, 21600, 21600, 21600}));
  std::lock_guard<std::mutex> k(mu);
  // The pause counts from the end of a check: 30 + 100 + 21600 = 21730, then 21730 + 100 + 21600 =
  // 43430. The failed second check neither shortens nor stops the schedule.
  EXPECT_EQ(denetim_zamanlari, (std::vector<std::int64_t>{30, 21730, 43430}));
  EXPECT_EQ(gunluk().size(), 1u);
}

TEST_F(ZamanlamaTest, GercekSaatBeklerVeIsParcacigiTutmaz) {
  // One worker: if the wait blocked it, the second task could not finish first.
  auto c = Calisma::olustur(1, 1);
  std::atomic<int> sira{0};
  int bekleyen_sirasi = 0, diger_sirasi = 0;
  auto bekleyen = [&]() -> asio::awaitable<void> {
    auto saat = gercek_saat();
    co_await saat->bekle(std::chrono::seconds(1));
    bekleyen_sirasi = ++sira;
  };
  auto diger = [&]() -> asio::awaitable<void> {
    diger_sirasi = ++sira;
    co_return;
  };
  const auto bas = std::chrono::steady_clock::now();
  auto f1 = asio::co_spawn(c->baglam(), bekleyen(), asio::use_future);
  auto f2 = asio::co_spawn(c->baglam(), diger(), asio::use_future);
  // get() also makes the plain int results visible to this thread, so they are read only after
  // both calls.
  f2.get();
  f1.get();
  EXPECT_GE(std::chrono::steady_clock::now() - bas, std::chrono::milliseconds(990));
  EXPECT_EQ(diger_sirasi, 1);
  EXPECT_EQ(bekleyen_sirasi, 2);
  c->durdur();
}

}  // namespace
}  // namespace velmora
