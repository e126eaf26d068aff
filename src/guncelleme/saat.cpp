/*
 * Provides the real wait of the update check, an Asio timer on the executor of the awaiting
 * coroutine.
 */
#include "guncelleme/saat.h"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace velmora {
namespace {

class GercekSaat final : public Saat {
 public:
  asio::awaitable<void> bekle(std::chrono::seconds sure) override {
    // The timer lives in the coroutine's frame, so it lasts through the suspension.
    asio::steady_timer zamanlayici(co_await asio::this_coro::executor, sure);
    co_await zamanlayici.async_wait(asio::use_awaitable);
  }
};

}  // namespace

std::shared_ptr<Saat> gercek_saat() {
  return std::make_shared<GercekSaat>();
}

}  // namespace velmora
