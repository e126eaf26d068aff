#pragma once
// A loop that runs work and socket waits one at a time: the runtime's (asio),
// or a shell's own main loop, so that a request the shell receives runs,
// waits on its sockets and is answered on the thread that received it,
// without waking another. Tasks run on one through its asio executor
// (Dongu::yurutucu).
#include <curl/curl.h>

#include <asio/execution.hpp>
#include <asio/execution_context.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace velmora {

// Work handed to a loop: called once at most, and only moved (asio's
// handlers cannot be copied).
class DonguIsi {
 public:
  DonguIsi() = default;
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, DonguIsi>) DonguIsi(F f)
      : p_(std::make_unique<Model<F>>(std::move(f))) {}  // NOLINT: implicit by design
  void operator()() { p_->cagir(); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  struct Kavram {
    virtual ~Kavram() = default;
    virtual void cagir() = 0;
  };
  template <class F>
  struct Model final : Kavram {
    explicit Model(F g) : f(std::move(g)) {}
    void cagir() override { f(); }
    F f;
  };
  std::unique_ptr<Kavram> p_;
};

// One of curl's sockets as a loop watches it; the loop never closes it.
// Going away ends its waits: their work is not run.
class DonguSoketi {
 public:
  virtual ~DonguSoketi() = default;
  // On the loop. Waits once until the socket can be read (or written), then
  // runs `is` on the loop with whether the socket reported an error. At most
  // one wait of each kind at a time. The socket is looked at afresh when the
  // wait starts: readiness that came before it is not lost.
  virtual void bekle(bool yazma, std::function<void(bool hata)> is) = 0;
  // Ends both waits (their work is not run) and leaves the socket watched
  // for nothing; false when it can no longer be watched at all.
  virtual bool yenile() = 0;
};

// A one-shot timer of a loop.
class DonguZamanlayicisi {
 public:
  virtual ~DonguZamanlayicisi() = default;
  // On the loop. Runs `is` on the loop at `zaman` (soon, when it has
  // passed); replaces what was set before, which then does not run.
  virtual void kur(std::chrono::steady_clock::time_point zaman, std::function<void()> is) = 0;
  // Any thread: what was set does not run.
  virtual void iptal() = 0;
};

class Dongu : public std::enable_shared_from_this<Dongu> {
 public:
  class Yurutucu;

  virtual ~Dongu() = default;

  // Any thread: runs `is` on the loop later, never inside this call. Once
  // the loop has stopped for good, `is` is destroyed unrun (here, or when
  // the loop goes).
  virtual void gonder(DonguIsi is) = 0;
  // Whether the calling thread may run the loop's work in place: it is
  // running that work now, or (a shell's loop) it is the thread that runs
  // the loop.
  virtual bool icinde() const = 0;
  // On the loop: watches `fd`; nothing when it cannot be watched.
  virtual std::unique_ptr<DonguSoketi> soket(curl_socket_t fd) = 0;
  virtual std::unique_ptr<DonguZamanlayicisi> zamanlayici() = 0;

  // Runs `is` now when on the loop, else as gonder.
  void calistir(DonguIsi is) {
    if (icinde()) {
      is();
    } else {
      gonder(std::move(is));
    }
  }

  // The executor for tasks on this loop; it keeps the loop alive.
  Yurutucu yurutucu();

  // What asio's objects made for the loop's executor belong to.
  asio::execution_context& asio_baglami() { return baglam_; }

 private:
  asio::execution_context baglam_;
};

// An asio executor whose work goes to Dongu::gonder: a coroutine started on
// it (asio::co_spawn) runs on the loop, and so does whatever resumes it.
class Dongu::Yurutucu {
 public:
  explicit Yurutucu(std::shared_ptr<Dongu> d) noexcept : d_(std::move(d)) {}

  asio::execution_context& query(asio::execution::context_t) const noexcept {
    return d_->asio_baglami();
  }
  static constexpr asio::execution::blocking_t query(asio::execution::blocking_t) noexcept {
    return asio::execution::blocking.never;
  }
  Yurutucu require(asio::execution::blocking_t::never_t) const noexcept { return *this; }

  template <class F>
  void execute(F f) const {
    d_->gonder(DonguIsi(std::move(f)));
  }

  friend bool operator==(const Yurutucu& a, const Yurutucu& b) noexcept { return a.d_ == b.d_; }
  friend bool operator!=(const Yurutucu& a, const Yurutucu& b) noexcept { return a.d_ != b.d_; }

 private:
  std::shared_ptr<Dongu> d_;
};

inline Dongu::Yurutucu Dongu::yurutucu() {
  return Yurutucu(shared_from_this());
}

// The runtime's loop as a Dongu: work, waits and timers on a strand of
// `baglam`, so that a loop of several threads still runs them one at a time.
class AsioDongusu final : public Dongu {
 public:
  // `baglam` must outlive the loop and whatever waits it started.
  static std::shared_ptr<AsioDongusu> olustur(asio::io_context& baglam);
  explicit AsioDongusu(asio::io_context& baglam)
      : baglam_(baglam), serit_(asio::make_strand(baglam)) {}

  void gonder(DonguIsi is) override;
  bool icinde() const override { return serit_.running_in_this_thread(); }
  std::unique_ptr<DonguSoketi> soket(curl_socket_t fd) override;
  std::unique_ptr<DonguZamanlayicisi> zamanlayici() override;

 private:
  asio::io_context& baglam_;
  asio::strand<asio::io_context::executor_type> serit_;
};

}  // namespace velmora
