#pragma once
// The async runtime: worker threads that run one coroutine task per request,
// timers, and a separate pool for blocking work that tasks await.
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace velmora {

class Calisma {
 public:
  // `isci`: worker threads (0: one per core, at least 2); `engelleyici`:
  // threads of the blocking pool.
  static std::shared_ptr<Calisma> olustur(unsigned isci = 0, unsigned engelleyici = 8);
  ~Calisma();
  Calisma(const Calisma&) = delete;
  Calisma& operator=(const Calisma&) = delete;

  asio::io_context& baglam() { return baglam_; }
  asio::io_context::executor_type yurutucu() { return baglam_.get_executor(); }

  // Starts a task on the workers without waiting for it. The task must catch
  // its own exceptions: nothing reports them.
  template <class Gorev>
  void baslat(Gorev&& gorev) {
    asio::co_spawn(baglam_, std::forward<Gorev>(gorev), asio::detached);
  }

  // Runs `is` on the blocking pool; the awaiting task resumes on a worker.
  // `is` must not throw.
  template <class F>
  auto engelleyerek(F is) -> asio::awaitable<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
      co_await asio::co_spawn(
          havuz_.get_executor(),
          [is = std::move(is)]() mutable -> asio::awaitable<void> {
            is();
            co_return;
          },
          asio::use_awaitable);
    } else {
      auto r = co_await asio::co_spawn(
          havuz_.get_executor(),
          [is = std::move(is)]() mutable -> asio::awaitable<std::optional<R>> {
            co_return std::optional<R>(is());
          },
          asio::use_awaitable);
      co_return std::move(*r);
    }
  }

  void durdur();

 private:
  Calisma(unsigned engelleyici) : havuz_(engelleyici) {}

  asio::io_context baglam_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> is_tutucu_;
  asio::thread_pool havuz_;
  std::vector<std::thread> iscilar_;
};

}  // namespace velmora
