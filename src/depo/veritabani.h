#pragma once
// The one database connection of the process, behind its lock.
#include <filesystem>
#include <memory>
#include <string>

#include "depo/sqlite.h"
#include "temel/hata.h"
#include "temel/kilit.h"
#include "temel/yol.h"

namespace velmora {

class Veritabani {
 public:
  // Opens (creating when missing) and runs the schema batch. `yol` is UTF-8
  // and may be a "file:" URI, since URI names are enabled.
  static Sonuc<std::unique_ptr<Veritabani>> ac(const std::string& yol);
  static Sonuc<std::unique_ptr<Veritabani>> ac(const std::filesystem::path& yol) {
    return ac(utf8_yol(yol));
  }

  // Runs `is(sqlite3*)` while holding the lock. SQLite's own mutex is off, so
  // this is the only way to touch the connection. Keep `is` to one statement's
  // work and never wait for the network in it.
  template <class F>
  auto kilitle(F&& is) EXCLUDES(mu_) {
    KilitTut k(mu_);
    return is(baglanti_.ham());
  }

  // The connection's lock, for lock-order annotations only: work on the
  // connection goes through kilitle().
  Kilit& kilit() RETURN_CAPABILITY(mu_) { return mu_; }

 private:
  explicit Veritabani(Baglanti b) : baglanti_(std::move(b)) {}

  Kilit mu_;
  Baglanti baglanti_ GUARDED_BY(mu_);
};

}  // namespace velmora
