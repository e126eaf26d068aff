/*
 * Reads, upserts and deletes one text value by key in table `ayar`, one statement per call under
 * the database lock. A read folds a failure into a missing key, a write carries its error out of
 * the lock to log it, and a delete ignores it.
 */
#include "depo/ayar.h"

#include "temel/gunluk.h"

namespace velmora {
namespace {

constexpr std::string_view OKU = "SELECT deger FROM ayar WHERE anahtar = ?1";
constexpr std::string_view YAZ =
    "INSERT INTO ayar (anahtar, deger) VALUES (?1, ?2) "
    "ON CONFLICT(anahtar) DO UPDATE SET deger = excluded.deger";
constexpr std::string_view SIL = "DELETE FROM ayar WHERE anahtar = ?1";

}  // namespace

std::optional<std::string> ayar_oku(Veritabani& vt, std::string_view anahtar) {
  return vt.kilitle([&](Erisim& e) -> std::optional<std::string> {
    auto d = e.deyim(OKU);
    if (!d) return std::nullopt;
    Deyim& st = *d.deger();
    if (st.bagla_metin(1, anahtar) != SQLITE_OK) return std::nullopt;
    if (st.adim() != SQLITE_ROW) return std::nullopt;
    // A NULL deger counts as absent, while a stored empty text comes back as a value.
    if (st.sutun_turu(0) == SQLITE_NULL) return std::nullopt;
    return st.sutun_metin(0);
  });
}

void ayar_yaz(Veritabani& vt, std::string_view anahtar, std::string_view deger) {
  const Sonuc<void> s = vt.kilitle([&](Erisim& e) -> Sonuc<void> {
    DENE_ATA(d, e.deyim(YAZ));
    if (d->bagla_metin(1, anahtar) != SQLITE_OK || d->bagla_metin(2, deger) != SQLITE_OK ||
        d->adim() != SQLITE_DONE) {
      // Read under the lock, before another call on the connection can replace the message.
      return hata(Hata::Tur::Veritabani, sqlite3_errmsg(e.db()));
    }
    return {};
  });
  if (!s) gunluk_yaz("ayar yazılamadı (" + std::string(anahtar) + "): " + s.hata().mesaj);
}

void ayar_sil(Veritabani& vt, std::string_view anahtar) {
  vt.kilitle([&](Erisim& e) {
    auto d = e.deyim(SIL);
    if (!d) return;
    if (d.deger()->bagla_metin(1, anahtar) != SQLITE_OK) return;
    (void)d.deger()->adim();
  });
}

}  // namespace velmora
