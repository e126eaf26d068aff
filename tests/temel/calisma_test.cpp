#include "temel/calisma.h"

#include <gtest/gtest.h>

#include <asio/use_future.hpp>
#include <optional>
#include <stdexcept>
#include <string>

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

asio::awaitable<Sonuc<int>> atan(std::shared_ptr<Calisma> c, int tur) {
  auto is = [tur]() -> Sonuc<int> {
    if (tur == 0) throw std::runtime_error("disk bozuk");
    if (tur == 1) throw 7;
    return 5;
  };
  Sonuc<int> yedek = hata(Hata::Tur::Sistem, "iç hata");
  co_return co_await c->engelleyerek_ya_da(std::move(is), std::move(yedek));
}

// A job that throws gives the stand-in, with the exception's text when it
// has one, so whoever records the failure (the outbox's replay) says why.
TEST(CalismaTest, YedekIstisnaninMetniniTasir) {
  auto c = Calisma::olustur(2, 2);
  struct Durum {
    int tur;
    std::optional<std::string> mesaj;  // nothing: the job's own value
  };
  for (const Durum& d : {Durum{0, "iç hata: disk bozuk"}, Durum{1, "iç hata"}, Durum{2, {}}}) {
    const auto s = asio::co_spawn(c->baglam(), atan(c, d.tur), asio::use_future).get();
    if (!d.mesaj) {
      ASSERT_TRUE(s) << d.tur;
      EXPECT_EQ(s.deger(), 5);
      continue;
    }
    ASSERT_FALSE(s) << d.tur;
    EXPECT_EQ(s.hata().mesaj, *d.mesaj) << d.tur;
    EXPECT_EQ(s.hata().tur, Hata::Tur::Sistem) << d.tur;
  }
  c->durdur();
}

}  // namespace
}  // namespace velmora
