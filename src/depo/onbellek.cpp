#include "depo/onbellek.h"

#include <atomic>
#include <limits>

#include "depo/muhur.h"
#include "depo/onbellek_budama.h"
#include "temel/baslik_araclari.h"
#include "temel/gunluk.h"
#include "temel/metin.h"
#include "temel/zaman.h"

namespace velmora {
namespace {

constexpr std::string_view YAZ =
    "INSERT INTO onbellek (anahtar, parca, durum, tur, govde, zaman) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)\n"
    "ON CONFLICT(anahtar) DO UPDATE SET durum = excluded.durum, tur = excluded.tur,\n"
    "govde = excluded.govde, zaman = excluded.zaman";

// The rule of the trim. It walks the newest entries of the partition on the
// index (parca, zaman) down to the bound on every write, even when it deletes
// nothing, so it runs only where the partition count is not to be trusted
// (inside a caller's transaction). Walking the index backwards, rows of equal
// `zaman` come in descending rowid: the rows past the bound are the ones
// smallest by (zaman, rowid).
constexpr std::string_view BUDA =
    "DELETE FROM onbellek WHERE anahtar IN (\n"
    "SELECT anahtar FROM onbellek WHERE parca = ?1 ORDER BY zaman DESC LIMIT -1 OFFSET ?2)";

// The same rows, reached from the other end of the index: only as many as
// the partition holds over its bound (?2) are visited.
constexpr std::string_view FAZLAYI_SIL =
    "DELETE FROM onbellek WHERE rowid IN (\n"
    "SELECT rowid FROM onbellek WHERE parca = ?1 ORDER BY zaman, rowid LIMIT ?2)";

constexpr std::string_view SAY = "SELECT count(*) FROM onbellek WHERE parca = ?1";
constexpr std::string_view VERI_SURUMU = "PRAGMA data_version";
constexpr std::string_view BASLA = "BEGIN IMMEDIATE";
constexpr std::string_view BITIR = "COMMIT";
constexpr std::string_view GERI_AL = "ROLLBACK";

constexpr std::string_view OKU = "SELECT durum, tur, govde, zaman FROM onbellek WHERE anahtar = ?1";

constexpr std::string_view TEMIZLE = "DELETE FROM onbellek WHERE parca = 0";

// A rowid no insert is given (new rowids are one above the largest, or
// random positive ones once that is taken): set before the upsert, it tells
// an insert from an update afterwards.
constexpr std::int64_t EKLENMEDI = std::numeric_limits<std::int64_t>::min();

// The program's bounds, unless a test has set others.
std::atomic<std::int64_t> g_oturum_siniri{1500};
std::atomic<std::int64_t> g_ortak_siniri{4000};
std::atomic<bool> g_basvuru{false};

std::int64_t sinir(int parca) {
  return (parca == PARCA_ORTAK ? g_ortak_siniri : g_oturum_siniri).load(std::memory_order_relaxed);
}

// The upsert's error text, or nothing when it succeeded.
std::optional<std::string> upsert(Erisim& e, std::string_view anahtar, int parca,
                                  const OnbellekKaydi& kayit, std::string_view govde) {
  auto d = e.deyim(YAZ);
  if (!d) return d.hata().mesaj;
  Deyim& st = *d.deger();
  if (st.bagla_metin(1, anahtar) != SQLITE_OK || st.bagla_tam(2, parca) != SQLITE_OK ||
      st.bagla_tam(3, kayit.durum) != SQLITE_OK || st.bagla_metin(4, kayit.tur) != SQLITE_OK ||
      st.bagla_blob(5, govde) != SQLITE_OK || st.bagla_tam(6, kayit.zaman) != SQLITE_OK ||
      st.adim() != SQLITE_DONE) {
    return std::string(sqlite3_errmsg(e.db()));
  }
  return std::nullopt;
}

bool yalin(Erisim& e, std::string_view sql) {
  auto d = e.deyim(sql);
  return d && d.deger()->adim() == SQLITE_DONE;
}

// The first column of the one row `sql` gives for `parca` (none: no parameter).
std::optional<std::int64_t> tek_deger(Erisim& e, std::string_view sql,
                                      std::optional<int> parca = std::nullopt) {
  auto d = e.deyim(sql);
  if (!d) return std::nullopt;
  Deyim& st = *d.deger();
  if (parca && st.bagla_tam(1, *parca) != SQLITE_OK) return std::nullopt;
  if (st.adim() != SQLITE_ROW) return std::nullopt;
  return st.sutun_tam(0);
}

// Runs a trim statement with ?1 `parca` and ?2 `n`; the rows it deleted, or
// nothing on an error.
std::optional<std::int64_t> sil(Erisim& e, std::string_view sql, int parca, std::int64_t n) {
  auto d = e.deyim(sql);
  if (!d) return std::nullopt;
  Deyim& st = *d.deger();
  if (st.bagla_tam(1, parca) != SQLITE_OK || st.bagla_tam(2, n) != SQLITE_OK ||
      st.adim() != SQLITE_DONE) {
    return std::nullopt;
  }
  return sqlite3_changes64(e.db());
}

// How the upsert went, for the count.
struct YazmaIzi {
  std::int64_t degisiklik_once;   // sqlite3_total_changes64 before the upsert
  std::int64_t degisiklik_sonra;  // and after it
  bool basarili;
  bool eklendi;  // a new row, in the partition written to
};

// The trim inside its own write transaction, so no other connection commits
// between reading the marks and deleting. False on any error; the counts are
// then dropped by the caller.
bool sayarak_buda(Erisim& e, int parca, const YazmaIzi& iz) {
  ParcaSayimi& s = e.parca_sayimi();
  const auto surum = tek_deger(e, VERI_SURUMU);
  if (!surum) return false;
  // The counts hold if no other connection committed since they were last
  // right and nothing on this connection changed rows but the upsert.
  const bool tutar = surum == s.veri_surumu && iz.degisiklik_once == s.degisiklik &&
                     iz.degisiklik_sonra - iz.degisiklik_once == (iz.basarili ? 1 : 0);
  if (!tutar) s.unut();
  auto& satir = s.satir[static_cast<std::size_t>(parca)];
  if (!satir) {
    satir = tek_deger(e, SAY, parca);
    if (!satir) return false;
  } else if (iz.eklendi) {
    ++*satir;
  }
  const std::int64_t fazla = *satir - sinir(parca);
  if (fazla > 0) {
    const auto silinen = sil(e, FAZLAYI_SIL, parca, fazla);
    if (!silinen) return false;
    *satir -= *silinen;
  }
  s.veri_surumu = *surum;
  return true;
}

void buda(Erisim& e, int parca, const YazmaIzi& iz) {
  sqlite3* db = e.db();
  ParcaSayimi& s = e.parca_sayimi();
  if (g_basvuru.load(std::memory_order_relaxed) || !sqlite3_get_autocommit(db)) {
    // A caller's transaction may still roll back what this sees: no count
    // is kept across it.
    s.unut();
    s.degisiklik = -1;
    (void)sil(e, BUDA, parca, sinir(parca));
    return;
  }
  if (!yalin(e, BASLA)) {
    s.unut();
    return;
  }
  if (sayarak_buda(e, parca, iz) && yalin(e, BITIR)) {
    s.degisiklik = sqlite3_total_changes64(db);
    return;
  }
  if (!sqlite3_get_autocommit(db)) (void)yalin(e, GERI_AL);
  s.unut();
}

}  // namespace

void budama_ayari_test(std::optional<BudamaAyari> ayar) {
  const BudamaAyari a = ayar.value_or(BudamaAyari{});
  g_oturum_siniri.store(a.oturum_siniri, std::memory_order_relaxed);
  g_ortak_siniri.store(a.ortak_siniri, std::memory_order_relaxed);
  g_basvuru.store(a.basvuru, std::memory_order_relaxed);
}

void onbellege_yaz(Veritabani& vt, std::string_view anahtar, bool ortak, const OnbellekKaydi& kayit,
                   const std::function<bool()>& hala_gecerli) {
  const int parca = ortak ? PARCA_ORTAK : PARCA_OTURUM;
  // Sealing happens before the lock so it never holds up other database users.
  std::optional<std::string> zarf;
  if (!ortak) {
    auto z = zarfla(kayit.govde);
    if (!z) {
      gunluk_yaz("önbellek şifrelenemedi, yazılmadı (" + std::string(anahtar) +
                 "): " + z.hata().mesaj);
      return;
    }
    zarf = std::move(z).deger();
  }
  const std::string_view govde = ortak ? std::string_view(kayit.govde) : std::string_view(*zarf);
  // Upsert and trim under one hold of the lock, so no other statement runs between them.
  const auto hata_metni = vt.kilitle([&](Erisim& e) -> std::optional<std::string> {
    if (hala_gecerli && !hala_gecerli()) return std::nullopt;
    sqlite3* db = e.db();
    YazmaIzi iz{};
    iz.degisiklik_once = sqlite3_total_changes64(db);
    sqlite3_set_last_insert_rowid(db, EKLENMEDI);
    auto h = upsert(e, anahtar, parca, kayit, govde);
    iz.degisiklik_sonra = sqlite3_total_changes64(db);
    iz.basarili = !h;
    iz.eklendi = iz.basarili && sqlite3_last_insert_rowid(db) != EKLENMEDI;
    buda(e, parca, iz);  // also after a failed upsert
    return h;
  });
  if (hata_metni) {
    gunluk_yaz("önbellek yazılamadı (" + std::string(anahtar) + "): " + *hata_metni);
  }
}

namespace {

struct Satir {
  std::int64_t durum;
  std::string tur;
  std::string govde;  // as stored: plain, or an envelope
  std::int64_t zaman;
};

// The row under `anahtar`, read while the caller holds the lock.
std::optional<Satir> satir_oku(Erisim& e, std::string_view anahtar) {
  auto d = e.deyim(OKU);
  if (!d) return std::nullopt;
  Deyim& st = *d.deger();
  if (st.bagla_metin(1, anahtar) != SQLITE_OK || st.adim() != SQLITE_ROW) return std::nullopt;
  // A value of another storage class does not fit its field.
  if (st.sutun_turu(0) != SQLITE_INTEGER || st.sutun_turu(1) != SQLITE_TEXT ||
      st.sutun_turu(3) != SQLITE_INTEGER) {
    return std::nullopt;
  }
  return Satir{st.sutun_tam(0), st.sutun_metin(1), st.sutun_metin(2), st.sutun_tam(3)};
}

// The entry of a row, its body opened after the lock is released. The body
// moves: a plain one is the buffer the row was read into.
std::optional<OnbellekKaydi> kayda_cevir(Satir satir) {
  if (satir.durum < 0 || satir.durum > 65535 || !utf8_gecerli(satir.tur)) return std::nullopt;
  auto govde = zarfi_tasiyarak_ac(std::move(satir.govde));
  if (!govde) return std::nullopt;
  OnbellekKaydi k;
  k.tur = std::move(satir.tur);
  k.govde = std::move(*govde);
  k.zaman = satir.zaman;
  k.durum = static_cast<std::uint16_t>(satir.durum);
  return k;
}

}  // namespace

std::optional<OnbellekKaydi> onbellekten_oku(Veritabani& vt, std::string_view anahtar) {
  auto satir = vt.kilitle([&](Erisim& e) { return satir_oku(e, anahtar); });
  if (!satir) return std::nullopt;
  return kayda_cevir(std::move(*satir));
}

std::optional<std::optional<OnbellekKaydi>> onbellekten_beklemeden_oku(Veritabani& vt,
                                                                       std::string_view anahtar) {
  auto satir = vt.beklemeden_kilitle([&](Erisim& e) { return satir_oku(e, anahtar); });
  if (!satir) return std::nullopt;
  if (!*satir) return std::optional<OnbellekKaydi>();
  return kayda_cevir(std::move(**satir));
}

std::optional<OnbellekKaydi> onbellekten_hemen_oku(Veritabani& vt, std::string_view anahtar) {
  auto satir = vt.beklemeden_kilitle([&](Erisim& e) { return satir_oku(e, anahtar); });
  if (!satir || !*satir) return std::nullopt;
  // Opening an envelope may read the user's key from disk: left to the caller's slower road.
  if (zarf_mi((*satir)->govde)) return std::nullopt;
  return kayda_cevir(std::move(**satir));
}

Yanit onbellek_yaniti(OnbellekKaydi kayit, bool zaman_basligi) {
  Yanit y;
  y.durum = (kayit.durum >= 100 && kayit.durum <= 999) ? kayit.durum : 200;
  if (baslik_degeri_gecerli(kayit.tur))
    y.basliklar.emplace_back("content-type", std::move(kayit.tur));
  y.basliklar.emplace_back("cache-control", "no-store");
  if (zaman_basligi) y.basliklar.emplace_back("x-velmora-onbellek", utc_metni(kayit.zaman));
  y.govde = std::move(kayit.govde);
  return y;
}

void oturum_onbellegini_temizle(Veritabani& vt) {
  vt.kilitle([](Erisim& e) { (void)yalin(e, TEMIZLE); });
}

}  // namespace velmora
