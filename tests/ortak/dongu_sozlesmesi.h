#pragma once
// What every Dongu must do, checked the same way for each: the runtime's,
// and each shell's main loop. A test gives a fixture that makes the loop and
// turns it on the test's own thread.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/connect.hpp>
#include <asio/detached.hpp>
#include <asio/detail/socket_ops.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "temel/dongu.h"

namespace velmora::test {

struct DonguDuzenegi {
  std::shared_ptr<Dongu> dongu;
  // Runs the loop on this thread until `bitti` says so or `sure` passes;
  // true when it did.
  std::function<bool(const std::function<bool()>& bitti, std::chrono::milliseconds sure)> dondur;
  // Stops the loop for good (what its owner does when it ends).
  std::function<void()> durdur;
  // Whether work handed over after that is destroyed at once (else when the
  // loop itself goes, as asio's does).
  bool durunca_hemen_birakir = true;
};

// A connected loopback pair; `karsi` writes, `izlenen` is watched. That one
// is a bare non-blocking socket, as curl's are: an asio socket on Windows is
// tied to its context's completion port, and neither it nor a duplicate of
// it can be registered with another loop's.
struct SoketCifti {
  asio::io_context baglam;
  asio::ip::tcp::socket karsi{baglam};
  asio::detail::socket_type izlenen = asio::detail::invalid_socket;
  SoketCifti() {
    namespace ops = asio::detail::socket_ops;
    asio::ip::tcp::acceptor kabul(baglam, {asio::ip::address_v4::loopback(), 0});
    asio::error_code ec;
    izlenen = ops::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP, ec);
    const auto uc = kabul.local_endpoint();
    ops::connect(izlenen, uc.data(), uc.size(), ec);
    kabul.accept(karsi);
    ops::state_type durum = 0;
    ops::set_user_non_blocking(izlenen, durum, true, ec);
  }
  ~SoketCifti() {
    asio::error_code ec;
    asio::detail::socket_ops::state_type durum = 0;
    asio::detail::socket_ops::close(izlenen, durum, true, ec);
  }
  SoketCifti(const SoketCifti&) = delete;
  SoketCifti& operator=(const SoketCifti&) = delete;
  curl_socket_t fd() { return static_cast<curl_socket_t>(izlenen); }
  void yaz(const std::string& s) { asio::write(karsi, asio::buffer(s)); }
  // Reads what waits, without waiting.
  void oku() {
    char tampon[8];
    asio::error_code ec;
    asio::detail::socket_ops::recv1(izlenen, tampon, sizeof tampon, 0, ec);
  }
};

inline asio::awaitable<std::thread::id> havuzda_bekleyen(asio::thread_pool& havuz) {
  co_await asio::co_spawn(
      havuz, []() -> asio::awaitable<void> { co_return; }, asio::use_awaitable);
  co_return std::this_thread::get_id();
}

inline void dongu_sozlesmesini_dene(DonguDuzenegi& d) {
  using namespace std::chrono_literals;
  const auto ben = std::this_thread::get_id();
  Dongu& dongu = *d.dongu;

  // Work from other threads runs here, in the order each thread gave it,
  // and never inside the call that hands it over.
  {
    std::vector<int> sira;
    std::atomic<bool> icinde_kosmadi{true};
    std::thread t([&] {
      for (int i = 0; i < 100; ++i) {
        bool kostu = false;
        dongu.gonder([&sira, i, &kostu, ben] {
          kostu = true;
          if (std::this_thread::get_id() == ben) sira.push_back(i);
        });
        if (kostu) icinde_kosmadi = false;
      }
    });
    t.join();
    EXPECT_TRUE(d.dondur([&] { return sira.size() == 100; }, 5s));
    for (int i = 0; i < static_cast<int>(sira.size()); ++i) EXPECT_EQ(sira[i], i);
    EXPECT_TRUE(icinde_kosmadi);
  }

  // On the loop, calistir runs in place and icinde says so; gonder waits.
  // Another thread is never inside.
  {
    bool baska_izlek = true;
    std::thread([&] { baska_izlek = dongu.icinde(); }).join();
    bool ic_icinde = false, yerinde = false, sonra = false;
    dongu.gonder([&] {
      ic_icinde = dongu.icinde();
      dongu.calistir([&] { yerinde = true; });
      EXPECT_TRUE(yerinde);
      dongu.gonder([&] { sonra = true; });
      EXPECT_FALSE(sonra);
    });
    EXPECT_TRUE(d.dondur([&] { return sonra; }, 5s));
    EXPECT_FALSE(baska_izlek);
    EXPECT_TRUE(ic_icinde);
  }

  // A read wait: data that came before the wait started is not lost; the
  // work runs once, on the loop; a second wait sees the data still unread.
  {
    SoketCifti c;
    c.yaz("a");
    std::unique_ptr<DonguSoketi> s;
    dongu.gonder([&] { s = dongu.soket(c.fd()); });
    ASSERT_TRUE(d.dondur([&] { return s != nullptr; }, 5s));
    int okundu = 0;
    dongu.gonder([&] {
      s->bekle(false, [&](bool hata) {
        EXPECT_FALSE(hata);
        EXPECT_EQ(std::this_thread::get_id(), ben);
        ++okundu;
      });
    });
    EXPECT_TRUE(d.dondur([&] { return okundu == 1; }, 5s));
    dongu.gonder([&] { s->bekle(false, [&](bool) { ++okundu; }); });
    EXPECT_TRUE(d.dondur([&] { return okundu == 2; }, 5s));
    d.dondur([] { return false; }, 50ms);
    EXPECT_EQ(okundu, 2);

    // A write wait on a socket that can be written comes at once.
    bool yazilabilir = false;
    dongu.gonder([&] { s->bekle(true, [&](bool) { yazilabilir = true; }); });
    EXPECT_TRUE(d.dondur([&] { return yazilabilir; }, 5s));

    // A wait ended by yenile, or by the watch going, never runs; a new
    // wait after yenile does.
    c.oku();
    bool eski = false, yeni = false;
    dongu.gonder([&] {
      s->bekle(false, [&](bool) { eski = true; });
      EXPECT_TRUE(s->yenile());
      s->bekle(false, [&](bool) { yeni = true; });
    });
    d.dondur([] { return false; }, 50ms);
    c.yaz("b");
    EXPECT_TRUE(d.dondur([&] { return yeni; }, 5s));
    EXPECT_FALSE(eski);
    c.oku();
    bool gitti = false;
    dongu.gonder([&] {
      s->bekle(false, [&](bool) { gitti = true; });
      s.reset();
    });
    d.dondur([] { return false; }, 50ms);
    c.yaz("c");
    d.dondur([] { return false; }, 100ms);
    EXPECT_FALSE(gitti);
  }

  // A timer runs its work once, on the loop, not before its time; one set
  // anew or cancelled does not run.
  {
    auto z = dongu.zamanlayici();
    const auto bas = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point ne_zaman{};
    int eski = 0, yeni = 0;
    dongu.gonder([&] {
      z->kur(bas + 20ms, [&] { ++eski; });
      z->kur(bas + 40ms, [&] {
        ++yeni;
        ne_zaman = std::chrono::steady_clock::now();
        EXPECT_EQ(std::this_thread::get_id(), ben);
      });
    });
    EXPECT_TRUE(d.dondur([&] { return yeni == 1; }, 5s));
    EXPECT_EQ(eski, 0);
    EXPECT_GE(ne_zaman - bas, 39ms);
    bool iptal_edilen = false;
    dongu.gonder(
        [&] { z->kur(std::chrono::steady_clock::now() + 20ms, [&] { iptal_edilen = true; }); });
    d.dondur([] { return false; }, 5ms);
    std::thread([&] { z->iptal(); }).join();
    d.dondur([] { return false; }, 80ms);
    EXPECT_FALSE(iptal_edilen);
    bool gecmis = false;
    dongu.gonder([&] { z->kur(bas, [&] { gecmis = true; }); });
    EXPECT_TRUE(d.dondur([&] { return gecmis; }, 5s));
  }

  // A task on the loop's executor runs here, and a blocking-pool job it
  // awaits brings it back here.
  {
    asio::thread_pool havuz(1);
    std::thread::id nerede{};
    bool bitti = false;
    asio::co_spawn(dongu.yurutucu(), havuzda_bekleyen(havuz),
                   [&](std::exception_ptr, std::thread::id id) {
                     nerede = id;
                     bitti = true;
                   });
    EXPECT_TRUE(d.dondur([&] { return bitti; }, 5s));
    EXPECT_EQ(nerede, ben);
    havuz.join();
  }

  // Once stopped, work handed over is destroyed unrun: a task waiting on it
  // lets go of what it holds.
  {
    d.durdur();
    auto tutulan = std::make_shared<int>(1);
    bool kostu = false;
    dongu.gonder([&kostu, t = tutulan] { kostu = true; });
    d.dondur([] { return false; }, 20ms);
    EXPECT_FALSE(kostu);
    if (d.durunca_hemen_birakir) {
      EXPECT_EQ(tutulan.use_count(), 1);
    }
  }
}

}  // namespace velmora::test
