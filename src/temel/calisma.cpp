#include "temel/calisma.h"

#include <algorithm>

namespace velmora {

std::shared_ptr<Calisma> Calisma::olustur(unsigned isci, unsigned engelleyici) {
  if (isci == 0) isci = std::max(2u, std::thread::hardware_concurrency());
  // The last owner may be a task on one of these threads (one that holds the
  // application only while it works, as the replay and the update check
  // do). The runtime cannot end inside its own thread, whose destructor
  // joins it, so a thread of its own ends it then.
  std::shared_ptr<Calisma> c(new Calisma(std::max(1u, engelleyici)), [](Calisma* p) {
    if (p->baglam_.get_executor().running_in_this_thread() ||
        p->havuz_.get_executor().running_in_this_thread()) {
      std::thread([p] { delete p; }).detach();
    } else {
      delete p;
    }
  });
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
    if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
  }
  havuz_.join();
}

Calisma::~Calisma() { durdur(); }

}  // namespace velmora
