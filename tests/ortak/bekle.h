#pragma once
// Waiting in a test for something another thread or process does.
#include <chrono>
#include <thread>

namespace velmora::test {

// Polls `kosul` every 5 ms until it holds or `sure` has passed.
template <class F>
bool bekle(F kosul, std::chrono::milliseconds sure = std::chrono::seconds(20)) {
  const auto son = std::chrono::steady_clock::now() + sure;
  while (!kosul()) {
    if (std::chrono::steady_clock::now() > son) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace velmora::test
