#include "temel/dongu.h"

#include <gtest/gtest.h>

#include <asio/executor_work_guard.hpp>
#include <optional>
#include <thread>

#include "ortak/dongu_sozlesmesi.h"

namespace velmora {
namespace {

TEST(DonguTest, AsioDongusuSozlesmeyiTutar) {
  asio::io_context baglam;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> is(
      baglam.get_executor());
  test::DonguDuzenegi d;
  d.dongu = AsioDongusu::olustur(baglam);
  d.dondur = [&](const std::function<bool()>& bitti, std::chrono::milliseconds sure) {
    const auto son = std::chrono::steady_clock::now() + sure;
    while (!bitti()) {
      if (std::chrono::steady_clock::now() >= son) return false;
      // A stopped context is not run again, as its owner's threads have
      // left it: asio's Windows context would still run what was queued
      // before the stop.
      if (baglam.stopped()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else {
        baglam.run_one_for(std::chrono::milliseconds(1));
      }
    }
    return true;
  };
  d.durdur = [&] {
    is.reset();
    baglam.stop();
  };
  d.durunca_hemen_birakir = false;
  test::dongu_sozlesmesini_dene(d);
}

}  // namespace
}  // namespace velmora
