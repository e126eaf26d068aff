/*
 * Starts the workers that run the shared context and stops them together with the blocking pool.
 */
#include "temel/calisma.h"

#include <algorithm>

namespace velmora {

std::shared_ptr<Calisma> Calisma::olustur(unsigned isci, unsigned engelleyici) {
  if (isci == 0) isci = std::max(2u, std::thread::hardware_concurrency());
  std::shared_ptr<Calisma> c(new Calisma(std::max(1u, engelleyici)));
  // Must precede the threads: run() returns at once when the context has no work.
  c->is_tutucu_.emplace(c->baglam_.get_executor());
  for (unsigned i = 0; i < isci; ++i) {
    c->iscilar_.emplace_back([c = c.get()] { c->baglam_.run(); });
  }
  return c;
}

void Calisma::durdur() {
  is_tutucu_.reset();
  baglam_.stop();
  havuz_.stop();
  for (auto& t : iscilar_) {
    // A worker calling durdur cannot join itself.
    if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
  }
  havuz_.join();
}

Calisma::~Calisma() { durdur(); }

}  // namespace velmora
