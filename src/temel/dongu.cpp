#include "temel/dongu.h"

#include <asio/bind_executor.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>

#include "temel/soket.h"

namespace velmora {

namespace {

using Serit = asio::strand<asio::io_context::executor_type>;

// The descriptor is curl's: the loop lets go of it (releases it) before it is
// closed, and never closes it through asio. Where the loop cannot let go of
// a socket, it waits on a duplicate of its own and closes that instead
// (bekleme_tutamagi). A wait started on asio's Linux loop has the kernel
// look at the socket afresh, so readiness that came before the wait is not
// lost to the edge-triggered loop.
class AsioSoketi final : public DonguSoketi {
 public:
  AsioSoketi(asio::io_context& b, Serit serit, curl_socket_t fd)
      : d_(std::make_shared<Durum>(b)), serit_(std::move(serit)), fd_(fd) {}
  ~AsioSoketi() override {
    ++d_->nesil;
    birak();
  }

  // Registers it with the loop; false when it cannot be watched.
  bool kaydet() {
    bekleme_ = bekleme_tutamagi(fd_);
    if (bekleme_ == CURL_SOCKET_BAD) return false;
    asio::error_code ec;
    // The protocol only labels the handle; waits do not look at it.
    d_->soket.assign(asio::ip::tcp::v4(), bekleme_, ec);
    if (ec && bekleme_ != fd_) soketi_kapat(bekleme_);
    return !ec;
  }

  void bekle(bool yazma, std::function<void(bool)> is) override {
    d_->soket.async_wait(
        yazma ? asio::socket_base::wait_write : asio::socket_base::wait_read,
        asio::bind_executor(serit_, [d = d_, nesil = d_->nesil.load(),
                                     is = std::move(is)](const asio::error_code& ec) {
          if (ec == asio::error::operation_aborted || d->nesil.load() != nesil) return;
          is(static_cast<bool>(ec));
        }));
  }

  // A wait for writing leaves the socket registered for writing on Linux,
  // and each later wait would then wake the loop once for nothing: it is
  // registered anew, for nothing.
  bool yenile() override {
    ++d_->nesil;
    if (!yazma_kaydi_kalir()) {
      asio::error_code ec;
      d_->soket.cancel(ec);
      return true;
    }
    birak();
    return kaydet();
  }

 private:
  struct Durum {
    explicit Durum(asio::io_context& b) : soket(b) {}
    asio::ip::tcp::socket soket;
    // +1 on each registration and at the end: a wait of an older one is stale.
    std::atomic<unsigned> nesil{0};
  };

  void birak() {
    if (!d_->soket.is_open()) return;
    asio::error_code ec;
    if (bekleme_ == fd_) {
      d_->soket.release(ec);
    } else {
      d_->soket.close(ec);
    }
  }

  // Shared with the waits in flight, which may end after the socket.
  std::shared_ptr<Durum> d_;
  Serit serit_;
  const curl_socket_t fd_;
  curl_socket_t bekleme_ = CURL_SOCKET_BAD;  // what asio holds: fd_, or a duplicate
};

class AsioZamanlayicisi final : public DonguZamanlayicisi {
 public:
  explicit AsioZamanlayicisi(Serit serit) : d_(std::make_shared<Durum>(std::move(serit))) {}
  ~AsioZamanlayicisi() override { iptal(); }

  void kur(std::chrono::steady_clock::time_point zaman, std::function<void()> is) override {
    const unsigned nesil = ++d_->nesil;
    d_->zamanlayici.expires_at(zaman);
    d_->zamanlayici.async_wait([d = d_, nesil, is = std::move(is)](const asio::error_code& ec) {
      if (ec == asio::error::operation_aborted || d->nesil.load() != nesil) return;
      is();
    });
  }

  void iptal() override {
    ++d_->nesil;
    d_->zamanlayici.cancel();
  }

 private:
  struct Durum {
    explicit Durum(Serit serit) : zamanlayici(std::move(serit)) {}
    asio::basic_waitable_timer<std::chrono::steady_clock,
                               asio::wait_traits<std::chrono::steady_clock>, Serit>
        zamanlayici;
    std::atomic<unsigned> nesil{0};
  };
  std::shared_ptr<Durum> d_;
};

}  // namespace

std::shared_ptr<AsioDongusu> AsioDongusu::olustur(asio::io_context& baglam) {
  return std::make_shared<AsioDongusu>(baglam);
}

void AsioDongusu::gonder(DonguIsi is) {
  asio::post(serit_, std::move(is));
}

std::unique_ptr<DonguSoketi> AsioDongusu::soket(curl_socket_t fd) {
  auto s = std::make_unique<AsioSoketi>(baglam_, serit_, fd);
  if (!s->kaydet()) return nullptr;
  return s;
}

std::unique_ptr<DonguZamanlayicisi> AsioDongusu::zamanlayici() {
  return std::make_unique<AsioZamanlayicisi>(serit_);
}

}  // namespace velmora
