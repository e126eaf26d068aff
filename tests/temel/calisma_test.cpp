#include "temel/calisma.h"

#include <gtest/gtest.h>

#include <asio/use_future.hpp>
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

}  // namespace
}  // namespace velmora
