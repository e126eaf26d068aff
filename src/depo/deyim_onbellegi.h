#pragma once
// Statements kept prepared for the life of one connection. A cache hit or a
// settings read is a few microseconds of work; preparing its statement again
// each time costs about as much as the work itself.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "depo/sqlite.h"
#include "temel/hata.h"

namespace velmora {

// One use of a kept statement. When it ends, however the use ended (a row
// left unread, a failed step, an early return), the statement is reset and
// its bindings cleared: it holds no read snapshot of the database and no
// bound value (a key, a body) until its next use. Lives within one hold of
// the connection's lock.
class KullanimdakiDeyim {
 public:
  KullanimdakiDeyim(Deyim& d, bool& kullanimda) : d_(&d), kullanimda_(&kullanimda) {
    kullanimda = true;
  }
  // A statement of its own, finalized at the end (the cache was full or the
  // kept one is already in use further up the stack).
  explicit KullanimdakiDeyim(Deyim kendi) : kendi_(std::move(kendi)) { d_ = &*kendi_; }
  KullanimdakiDeyim(KullanimdakiDeyim&& o) noexcept;
  KullanimdakiDeyim& operator=(KullanimdakiDeyim&&) = delete;
  KullanimdakiDeyim(const KullanimdakiDeyim&) = delete;
  KullanimdakiDeyim& operator=(const KullanimdakiDeyim&) = delete;
  ~KullanimdakiDeyim();

  Deyim& operator*() { return *d_; }
  Deyim* operator->() { return d_; }

 private:
  Deyim* d_ = nullptr;
  bool* kullanimda_ = nullptr;  // null for a statement of its own
  std::optional<Deyim> kendi_;
};

class DeyimOnbellegi {
 public:
  // The program runs about a dozen distinct statements; past this bound a
  // statement is prepared for one use only.
  static constexpr std::size_t SINIR = 32;

  DeyimOnbellegi() = default;
  DeyimOnbellegi(const DeyimOnbellegi&) = delete;
  DeyimOnbellegi& operator=(const DeyimOnbellegi&) = delete;

  // The kept statement for `sql` on `db`, prepared on first use.
  Sonuc<KullanimdakiDeyim> al(sqlite3* db, std::string_view sql);

  // Finalizes every kept statement; the connection can then be closed.
  void bosalt() { kayitlar_.clear(); }

  std::size_t boyut() const { return kayitlar_.size(); }

 private:
  struct Kayit {
    std::string sql;
    Deyim deyim;
    bool kullanimda = false;
  };
  // Entries are allocated one by one so a guard's pointers stay valid while
  // later statements are added.
  std::vector<std::unique_ptr<Kayit>> kayitlar_;
};

}  // namespace velmora
