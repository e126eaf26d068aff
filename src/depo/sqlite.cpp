/*
 * Takes ownership of raw SQLite handles and gives each exactly one release, through destructors,
 * move assignment or an explicit close. A statement is prepared, bound, stepped and then read by
 * column. Only preparation turns failure into a Sonuc; binders and steps hand back SQLite's own
 * codes for the caller to check. A moved-from wrapper holds null, which its destructor skips.
 */
#include "depo/sqlite.h"

#include <limits>

namespace velmora {

Baglanti::~Baglanti() {
  // Unlike sqlite3_close, the v2 call accepts a connection with open statements and frees it once
  // the last is finalized.
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

Baglanti& Baglanti::operator=(Baglanti&& o) noexcept {
  if (this != &o) {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = o.db_;
    o.db_ = nullptr;
  }
  return *this;
}

int Baglanti::kapat() {
  if (db_ == nullptr) return SQLITE_OK;
  const int r = sqlite3_close(db_);
  if (r == SQLITE_OK) db_ = nullptr;
  return r;
}

std::string Baglanti::hata_metni() const {
  return db_ != nullptr ? sqlite3_errmsg(db_) : "veritabanı açık değil";
}

Sonuc<Deyim> Deyim::hazirla(sqlite3* db, std::string_view sql, unsigned bayraklar) {
  if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return hata(Hata::Tur::Veritabani, "SQL çok uzun");
  }
  sqlite3_stmt* st = nullptr;
  const int r =
      sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), bayraklar, &st, nullptr);
  // Empty or comment-only SQL yields SQLITE_OK with a null statement, so the code alone is not
  // enough.
  if (r != SQLITE_OK || st == nullptr) {
    if (st != nullptr) sqlite3_finalize(st);
    return hata(Hata::Tur::Veritabani, sqlite3_errmsg(db));
  }
  return Deyim(st);
}

Deyim::~Deyim() {
  if (st_ != nullptr) sqlite3_finalize(st_);
}

Deyim& Deyim::operator=(Deyim&& o) noexcept {
  if (this != &o) {
    if (st_ != nullptr) sqlite3_finalize(st_);
    st_ = o.st_;
    o.st_ = nullptr;
  }
  return *this;
}

int Deyim::bagla_metin(int i, std::string_view v) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so `v` need not outlive this call.
  return sqlite3_bind_text64(st_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int Deyim::bagla_blob(int i, std::string_view v) {
  // A null pointer would bind NULL, which a NOT NULL column rejects; an empty
  // body must stay an empty blob.
  static const char bos = 0;
  return sqlite3_bind_blob64(st_, i, v.empty() ? &bos : v.data(), v.size(), SQLITE_TRANSIENT);
}

int Deyim::bagla_tam(int i, std::int64_t v) { return sqlite3_bind_int64(st_, i, v); }

int Deyim::adim() { return sqlite3_step(st_); }

std::int64_t Deyim::sutun_tam(int i) const { return sqlite3_column_int64(st_, i); }

std::string Deyim::sutun_metin(int i) const {
  const void* p = sqlite3_column_blob(st_, i);
  const int n = sqlite3_column_bytes(st_, i);
  // A NULL value and a zero-length blob both give a null pointer, hence an empty string.
  if (p == nullptr || n <= 0) return {};
  return std::string(static_cast<const char*>(p), static_cast<std::size_t>(n));
}

int Deyim::sutun_turu(int i) const { return sqlite3_column_type(st_, i); }

}  // namespace velmora
