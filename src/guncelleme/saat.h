#pragma once
// The waits of the periodic update check. The real one is a timer of the
// async runtime; tests put a virtual clock in its place.
#include <asio/awaitable.hpp>
#include <chrono>
#include <memory>

namespace velmora {

class Saat {
 public:
  virtual ~Saat() = default;
  // Resumes the awaiting task after `sure`; keeps no thread busy meanwhile.
  virtual asio::awaitable<void> bekle(std::chrono::seconds sure) = 0;
};

std::shared_ptr<Saat> gercek_saat();

}  // namespace velmora
