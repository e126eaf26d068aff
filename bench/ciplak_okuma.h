#pragma once
// The floor of a cache hit: the store's lookup on bare SQLite under the same
// lock, its statement prepared once, the row copied out as the store does.
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "depo/onbellek.h"
#include "depo/veritabani.h"

namespace velmora::bench {

class CiplakOkuma {
 public:
  explicit CiplakOkuma(Veritabani& vt) : vt_(vt) {
    vt_.kilitle([&](sqlite3* db) {
      sqlite3_prepare_v3(db, "SELECT durum, tur, govde, zaman FROM onbellek WHERE anahtar = ?1",
                         -1, SQLITE_PREPARE_PERSISTENT, &d_, nullptr);
    });
  }
  ~CiplakOkuma() {
    vt_.kilitle([&](sqlite3*) { sqlite3_finalize(d_); });
  }
  CiplakOkuma(const CiplakOkuma&) = delete;
  CiplakOkuma& operator=(const CiplakOkuma&) = delete;

  OnbellekKaydi oku(const char* anahtar) {
    OnbellekKaydi k;
    vt_.kilitle([&](sqlite3*) {
      sqlite3_bind_text(d_, 1, anahtar, -1, SQLITE_STATIC);
      if (sqlite3_step(d_) == SQLITE_ROW) {
        k.durum = static_cast<std::uint16_t>(sqlite3_column_int(d_, 0));
        k.tur = reinterpret_cast<const char*>(sqlite3_column_text(d_, 1));
        k.govde.assign(static_cast<const char*>(sqlite3_column_blob(d_, 2)),
                       static_cast<std::size_t>(sqlite3_column_bytes(d_, 2)));
        k.zaman = sqlite3_column_int64(d_, 3);
      }
      sqlite3_reset(d_);
    });
    return k;
  }

 private:
  Veritabani& vt_;
  sqlite3_stmt* d_ = nullptr;
};

}  // namespace velmora::bench
