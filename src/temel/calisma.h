#pragma once
// The async runtime: worker threads that run one coroutine task per request,
// timers, and a separate pool for blocking work that tasks await.
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "temel/hata.h"

namespace velmora {

class Calisma {
 public:
  // The program's loop threads: one. Request tasks and the HTTP client's
  // transfers then share a thread, so an answer read there goes on without
  // waking another one (on a 2-core till a wake-up costs more than a whole
  // small request). Work that may block goes to the blocking pool.
  static constexpr unsigned PROGRAM_ISCISI = 1;

  // `isci`: worker threads running the loop (0: one per core, at least 2);
  // `engelleyici`: threads of the blocking pool.
  static std::shared_ptr<Calisma> olustur(unsigned isci = PROGRAM_ISCISI, unsigned engelleyici = 8);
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
  // `is` must not throw. Pass a named object (`co_await engelleyerek(
  // std::move(is))`): GCC 12 destroys a lambda or aggregate prvalue twice
  // when it is built inside a co_await expression.
  template <class F>
  auto engelleyerek(F is) -> asio::awaitable<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
      co_await asio::co_spawn(havuz_.get_executor(), havuzda<F, R>(std::move(is)),
                              asio::use_awaitable);
    } else {
      auto r = co_await asio::co_spawn(havuz_.get_executor(), havuzda<F, R>(std::move(is)),
                                       asio::use_awaitable);
      co_return std::move(*r);
    }
  }

  // Runs `is` on the blocking pool after every job handed in here or to
  // sirayla_bekle before it, and returns at once: for writes nobody waits
  // for, which must neither hold up a request nor overtake each other. What
  // `is` throws is dropped; jobs still queued when the runtime stops are not
  // run.
  template <class F>
  void sirayla(F is) {
    siradaki_.fetch_add(1);
    try {
      asio::post(sira_, [this, is = std::move(is)]() mutable {
        try {
          is();
        } catch (...) {
        }
        siradaki_.fetch_sub(1);
      });
    } catch (...) {
      siradaki_.fetch_sub(1);
      throw;
    }
  }
  // Jobs of sirayla not yet done. None: a read now sees every write handed
  // in before it.
  std::size_t sirada() const { return siradaki_.load(); }

  // Waits, at most `sure`, until the jobs of sirayla handed in before it
  // are done; true when they are. For the end of the program, so that a
  // write nobody waited for (a sign-out's removal of the session row) still
  // reaches the disk, unless the disk is stuck.
  bool sirayi_bitir(std::chrono::milliseconds sure) {
    auto soz = std::make_shared<std::promise<void>>();
    auto bitti = soz->get_future();
    try {
      asio::post(sira_, [soz] { soz->set_value(); });
    } catch (...) {
      return false;
    }
    return bitti.wait_for(sure) == std::future_status::ready;
  }

  // engelleyerek in the order of sirayla: `is` runs after the jobs handed in
  // before it, so it sees what they wrote. Pass a named object, as there.
  template <class F>
  auto sirayla_bekle(F is) -> asio::awaitable<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    static_assert(!std::is_void_v<R>, "sirayla_bekle gives back what `is` returns");
    auto r = co_await asio::co_spawn(sira_, havuzda<F, R>(std::move(is)), asio::use_awaitable);
    co_return std::move(*r);
  }

  // engelleyerek for work that has a stand-in answer: the task gets `yedek`
  // when `is` throws or the blocking pool cannot run it. A failing stand-in
  // (a Sonuc) carries the exception's text after its own message, so what
  // records the failure records why.
  template <class F, class R = std::invoke_result_t<F&>>
  auto engelleyerek_ya_da(F is, R yedek) -> asio::awaitable<R> {
    auto korunan = [is = std::move(is), yedek]() mutable -> R {
      try {
        return is();
      } catch (const std::exception& e) {
        return ayrintili(yedek, e.what());
      } catch (...) {
        return yedek;
      }
    };
    std::string neden;
    try {
      co_return co_await engelleyerek(std::move(korunan));
    } catch (const std::exception& e) {
      neden = e.what();
    } catch (...) {
    }
    co_return neden.empty() ? yedek : ayrintili(yedek, neden);
  }

  void durdur();

 private:
  template <class R>
  static R ayrintili(const R& yedek, const std::string& neden) {
    if constexpr (requires { yedek.hata().mesaj; }) {
      if (!yedek) return R(Hata{yedek.hata().tur, yedek.hata().mesaj + ": " + neden});
    }
    return yedek;
  }

  // The blocking work as a coroutine of its own. `is` is a parameter, so the
  // frame owns its copy; a capturing coroutine lambda handed to co_spawn gets
  // its captures destroyed twice with GCC 12.
  template <class F, class R>
  static auto havuzda(F is)
      -> asio::awaitable<std::conditional_t<std::is_void_v<R>, void, std::optional<R>>> {
    if constexpr (std::is_void_v<R>) {
      is();
      co_return;
    } else {
      co_return std::optional<R>(is());
    }
  }

  Calisma(unsigned engelleyici) : havuz_(engelleyici), sira_(asio::make_strand(havuz_)) {}

  asio::io_context baglam_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> is_tutucu_;
  asio::thread_pool havuz_;
  // The jobs of sirayla and sirayla_bekle, one at a time, in order.
  asio::strand<asio::thread_pool::executor_type> sira_;
  std::atomic<std::size_t> siradaki_{0};
  std::vector<std::thread> iscilar_;
};

}  // namespace velmora
