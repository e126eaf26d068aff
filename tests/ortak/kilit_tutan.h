#pragma once
// Holding the database lock from another thread, as a sale's commit does
// while the disk takes its time: what must not wait on it shows here.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "depo/veritabani.h"

namespace velmora::test {

// Holds the database lock on a thread of its own, as a sale written to disk
// does, until bitir() or 20 s (so a run that waits on it still ends).
class KilitTutan {
 public:
  explicit KilitTutan(Veritabani& vt)
      : is_([this, &vt] {
          vt.kilitle([this](sqlite3*) {
            tutuldu_.set_value();
            birak_.get_future().wait_for(std::chrono::seconds(20));
            tutuluyor_ = false;
          });
        }) {
    tutuldu_.get_future().wait();
  }
  ~KilitTutan() { bitir(); }
  bool tutuluyor() const { return tutuluyor_.load(); }
  void bitir() {
    if (!is_.joinable()) return;
    birak_.set_value();
    is_.join();
  }

 private:
  std::promise<void> tutuldu_, birak_;
  std::atomic<bool> tutuluyor_{true};
  std::thread is_;
};

}  // namespace velmora::test
