// Many requests at once: every one gets exactly one answer, whatever the
// server does. Also run under TSan.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "depo/onbellek.h"
#include "ortak/ornek_sunucu.h"
#include "ortak/tls_ortami.h"
#include "ortak/vekil_ortami.h"
#include "vekil/oturum.h"
#include "vekil/sema_isleyici.h"

namespace velmora {
namespace {

class YukTest : public test::OrnekSunuculu<::testing::TestWithParam<bool>, true> {
 protected:
  test::VekilOrtami ortam_{GetParam() ? sunucu_->tls_adres() : sunucu_->adres(),
                           GetParam() ? std::optional(sunucu_->ca_dosyasi()) : std::nullopt};
};

TEST_P(YukTest, BesYuzIstegeTamBirerYanit) {
  constexpr int N = 500;
  std::vector<std::atomic<int>> cagri(N);
  std::vector<Yanit> yanitlar(N);
  std::mutex mu;
  std::condition_variable cv;
  int biten = 0;

  auto uyg = ortam_.paylasilan();
  for (int i = 0; i < N; ++i) {
    // A tenth is reset: half in the middle of the body, half before any answer.
    std::string yol = "/test/yanit?govde=tamam&i=" + std::to_string(i);
    if (i % 10 == 0) yol = "/test/kes?boy=4000&i=" + std::to_string(i);
    if (i % 10 == 5) yol = "/test/kopar?i=" + std::to_string(i);
    istegi_baslat(uyg, Istek{"GET", "velmora://localhost" + yol, {}, {}}, [&, i](Yanit y) {
      if (cagri[i].fetch_add(1) == 0) yanitlar[i] = std::move(y);
      std::lock_guard<std::mutex> k(mu);
      ++biten;
      cv.notify_all();
    });
  }
  {
    std::unique_lock<std::mutex> k(mu);
    ASSERT_TRUE(cv.wait_for(k, std::chrono::seconds(120), [&] { return biten >= N; })) << biten;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a second answer would show now
  // Without HTTP/2 (wine's TLS) this is 500 TLS handshakes at once, and some
  // run out of time there: then only "one answer each" is asked.
  const bool yalniz_birer = GetParam() && !test::tls_http2_var();
  for (int i = 0; i < N; ++i) {
    ASSERT_EQ(cagri[i].load(), 1) << i;
    if (yalniz_birer) continue;
    if (i % 10 == 0) {
      // Headers then a reset: an answer with an empty body; over HTTP/2 curl
      // may drop a stream's buffered headers with the reset, which makes it
      // an answer that never came.
      EXPECT_TRUE(yanitlar[i].durum == 200 || yanitlar[i].durum == 503) << i;
      EXPECT_EQ(yanitlar[i].govde, yanitlar[i].durum == 200 ? "" : "internet yok") << i;
    } else if (i % 10 == 5) {
      EXPECT_EQ(yanitlar[i].durum, 503) << i;
      EXPECT_EQ(yanitlar[i].govde, "internet yok") << i;
    } else {
      EXPECT_EQ(yanitlar[i].durum, 200) << i;
      EXPECT_EQ(yanitlar[i].govde, "tamam") << i;
    }
  }
}

// Session changes while pages load and are stored: no race, and the
// generation counts every change.
TEST_P(YukTest, OturumDegisirkenSayfalarYuklenir) {
  std::atomic<bool> dur{false};
  std::vector<std::thread> yukleyiciler;
  for (int t = 0; t < 3; ++t) {
    yukleyiciler.emplace_back([&, t] {
      for (int i = 0; !dur.load(); ++i) {
        ortam_.sayfa("/test/yanit?tur=text/html&govde=s&t=" + std::to_string(t) +
                     "&i=" + std::to_string(i % 7));
        ortam_.get("/_next/static/a" + std::to_string(i % 5) + ".js");
      }
    });
  }
  constexpr int DEGISIM = 40;
  for (int i = 0; i < DEGISIM; ++i) {
    const std::string c =
        i % 2 ? "is_takibi_session=; Max-Age=0" : "is_takibi_session=k" + std::to_string(i);
    EXPECT_EQ(oturum_yakala(ortam_.uyg(), c, 2026), std::nullopt);
    EXPECT_TRUE(cerez_basligi(ortam_.uyg(), {{"cookie", "a=1"}}));
  }
  dur.store(true);
  for (auto& t : yukleyiciler) t.join();
  EXPECT_EQ(ortam_.uyg().oturum_nesli.load(), static_cast<std::uint64_t>(DEGISIM));
  EXPECT_EQ(ortam_.oturum(), "");
}

INSTANTIATE_TEST_SUITE_P(DuzVeTls, YukTest, ::testing::Bool(),
                         [](const auto& bilgi) { return bilgi.param ? "Tls" : "Duz"; });

}  // namespace
}  // namespace velmora
