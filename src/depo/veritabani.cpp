/*
 * Opens the connection, prepares it and its tables before any caller can see it, and closes it in
 * a fixed order. A failure at any opening step returns an error, and the local Baglanti releases
 * the handle. Closing takes the same lock as kilitle(), so it waits for running work.
 */
#include "depo/veritabani.h"

#include <array>

#include "depo/kuyruk.h"

namespace velmora {
namespace {

// One statement per entry, because hazirla() compiles only the first in a string. IF NOT EXISTS
// lets the batch run on every open.
constexpr std::array<const char*, 5> SEMA = {
    "PRAGMA journal_mode=WAL;",
    "PRAGMA synchronous=NORMAL;",
    "CREATE TABLE IF NOT EXISTS ayar (anahtar TEXT PRIMARY KEY, deger TEXT NOT NULL);",
    "CREATE TABLE IF NOT EXISTS onbellek (anahtar TEXT PRIMARY KEY, parca INTEGER NOT NULL, "
    "durum INTEGER NOT NULL, tur TEXT NOT NULL, govde BLOB NOT NULL, zaman INTEGER NOT NULL);",
    "CREATE INDEX IF NOT EXISTS onbellek_zaman ON onbellek(parca, zaman);",
};

Sonuc<void> sema_calistir(sqlite3* db) {
  for (const char* sql : SEMA) {
    DENE_ATA(d, Deyim::hazirla(db, sql));
    int r;
    while ((r = d.adim()) == SQLITE_ROW) {
    }
    if (r != SQLITE_DONE) return hata(Hata::Tur::Veritabani, sqlite3_errmsg(db));
  }
  return {};
}

}  // namespace

Sonuc<std::unique_ptr<Veritabani>> Veritabani::ac(const std::string& yol) {
  // c_str() ends at the first NUL, so such a path would open a different file.
  if (yol.find('\0') != std::string::npos) {
    return hata(Hata::Tur::Veritabani, "veritabanı yolu geçersiz");
  }
  sqlite3* ham = nullptr;
  const int bayraklar = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                        SQLITE_OPEN_NOMUTEX;
  const int r = sqlite3_open_v2(yol.c_str(), &ham, bayraklar, nullptr);
  Baglanti b(ham);  // closes on every early return below
  if (r != SQLITE_OK) {
    // `ham` stays null when SQLite cannot allocate the connection; only the code's general text is
    // left then.
    return hata(Hata::Tur::Veritabani, ham ? b.hata_metni() : sqlite3_errstr(r));
  }
  sqlite3_extended_result_codes(ham, 1);
  // Set before the schema runs, so its statements too wait up to 5000 ms for another connection's
  // lock.
  if (sqlite3_busy_timeout(ham, 5000) != SQLITE_OK) {
    return hata(Hata::Tur::Veritabani, b.hata_metni());
  }
  DENE(sema_calistir(ham));
  // The outbox's table, beside the fixed schema batch.
  DENE(kuyruk_semasi(ham));
  return std::unique_ptr<Veritabani>(new Veritabani(std::move(b)));
}

Veritabani::~Veritabani() { (void)kapat(); }

Sonuc<void> Veritabani::kapat() {
  KilitTut k(mu_);
  // Statements first: sqlite3_close refuses a connection that still has any.
  deyimler_.bosalt();
  sayim_ = ParcaSayimi{};
  const int r = baglanti_.kapat();
  if (r != SQLITE_OK) return hata(Hata::Tur::Veritabani, baglanti_.hata_metni());
  return {};
}

}  // namespace velmora
