#pragma once
// RAII wrappers for SQLite's two handles. Each owns its handle alone.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "temel/hata.h"

namespace velmora {

class Baglanti {
 public:
  Baglanti() = default;
  explicit Baglanti(sqlite3* db) : db_(db) {}
  ~Baglanti();
  Baglanti(Baglanti&& o) noexcept : db_(o.db_) { o.db_ = nullptr; }
  Baglanti& operator=(Baglanti&& o) noexcept;
  Baglanti(const Baglanti&) = delete;
  Baglanti& operator=(const Baglanti&) = delete;

  sqlite3* ham() const { return db_; }
  std::string hata_metni() const;

  // sqlite3_close: fails (SQLITE_BUSY) while a statement is still open, and
  // then leaves the connection open for the destructor.
  int kapat();

 private:
  sqlite3* db_ = nullptr;
};

class Deyim {
 public:
  // Prepares `sql` on `db`; the error carries SQLite's message. `bayraklar`:
  // SQLITE_PREPARE_* (SQLITE_PREPARE_PERSISTENT for a statement kept long).
  static Sonuc<Deyim> hazirla(sqlite3* db, std::string_view sql, unsigned bayraklar = 0);

  ~Deyim();
  Deyim(Deyim&& o) noexcept : st_(o.st_) { o.st_ = nullptr; }
  Deyim& operator=(Deyim&& o) noexcept;
  Deyim(const Deyim&) = delete;
  Deyim& operator=(const Deyim&) = delete;

  // Binders return SQLite's result code (SQLITE_OK on success).
  int bagla_metin(int i, std::string_view v);
  int bagla_blob(int i, std::string_view v);
  int bagla_tam(int i, std::int64_t v);

  // One step: SQLITE_ROW, SQLITE_DONE or an error code.
  int adim();

  std::int64_t sutun_tam(int i) const;
  std::string sutun_metin(int i) const;  // bytes of a TEXT or BLOB column
  int sutun_turu(int i) const;

  sqlite3_stmt* ham() const { return st_; }

 private:
  explicit Deyim(sqlite3_stmt* st) : st_(st) {}
  sqlite3_stmt* st_ = nullptr;
};

}  // namespace velmora
