/*
 * Keeps outgoing requests in SQLite in arrival order: a row waits, then is deleted or marked
 * rejected, and a rejected one stays until it is deleted by id. kuyruk_semasi has to run before
 * the functions that use the table, which reach the connection through vt.kilitle. The nullable
 * durum column is the state, and the updates and deletes test it, so a call meant for one state
 * cannot touch a row in the other. Sealing and opening happen outside the lock: kuyruga_ekle seals
 * and then inserts, while en_eski_bekleyen and reddedilenler copy rows out and then open them.
 */
#include "depo/kuyruk.h"

#include <charconv>

#include "depo/muhur.h"
#include "temel/gunluk.h"
#include "temel/metin.h"

namespace velmora {
namespace {

// `durum` is NULL while an entry waits; a rejected entry keeps its status
// and the server's answer in `cevap`. `sira` orders entries by arrival.
// `sunucu` is the server the entry was meant for; NULL in rows stored
// before the column existed.
constexpr const char* TABLO =
    "CREATE TABLE IF NOT EXISTS kuyruk (sira INTEGER PRIMARY KEY, kimlik TEXT NOT NULL UNIQUE, "
    "zaman INTEGER NOT NULL, yontem TEXT NOT NULL, yol TEXT NOT NULL, basliklar BLOB NOT NULL, "
    "govde BLOB NOT NULL, oturum BLOB NOT NULL, boyut INTEGER NOT NULL, durum INTEGER, "
    "cevap BLOB, sunucu TEXT);";

// SQLite's ADD COLUMN has no IF NOT EXISTS form, so the column is looked up first.
constexpr const char* SUNUCU_SUTUNU_VAR_MI =
    "SELECT count(*) FROM pragma_table_info('kuyruk') WHERE name = 'sunucu'";
constexpr const char* SUNUCU_SUTUNU_EKLE = "ALTER TABLE kuyruk ADD COLUMN sunucu TEXT";

// Counts waiting and rejected rows together; sum over an empty table is NULL, which coalesce turns
// into 0.
constexpr std::string_view DOLULUK = "SELECT count(*), coalesce(sum(boyut), 0) FROM kuyruk";

// sira is left out, so SQLite numbers the row one above the largest present and arrival order
// holds. A number can come back after the newest row is deleted, so it cannot stand for an entry
// the way kimlik does.
constexpr std::string_view EKLE =
    "INSERT INTO kuyruk (kimlik, zaman, yontem, yol, basliklar, govde, oturum, boyut, sunucu) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";

constexpr std::string_view EN_ESKI =
    "SELECT kimlik, zaman, yontem, yol, basliklar, govde, oturum, sunucu FROM kuyruk "
    "WHERE durum IS NULL ORDER BY sira LIMIT 1";

constexpr std::string_view SIL = "DELETE FROM kuyruk WHERE kimlik = ?1 AND durum IS NULL";

// A non-NULL durum ends the wait, 0 included. A second call for the same id matches no row and
// leaves the first status and answer in place.
constexpr std::string_view REDDET =
    "UPDATE kuyruk SET durum = ?2, cevap = ?3 WHERE kimlik = ?1 AND durum IS NULL";

constexpr std::string_view SAY = "SELECT count(*) FROM kuyruk WHERE durum IS NULL";

constexpr std::string_view REDDEDILENLER =
    "SELECT kimlik, zaman, yontem, yol, durum, cevap FROM kuyruk "
    "WHERE durum IS NOT NULL ORDER BY sira";

constexpr std::string_view REDDEDILENI_SIL =
    "DELETE FROM kuyruk WHERE kimlik = ?1 AND durum IS NOT NULL";

// Has to equal the prefix zarfla writes in muhur.cpp; with another value no stored row would open.
constexpr std::string_view ZARF = "NVS1";

Hata vt_hatasi(sqlite3* db) {
  return hata(Hata::Tur::Veritabani, std::string("veritabanı: ") + sqlite3_errmsg(db));
}

bool calistir(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Everything in this table is sealed: a value without the envelope was not
// written by us and opens nothing.
std::optional<std::string> zarfi_ac_kati(std::string_view deger) {
  // zarfi_ac would hand an unsealed value back unchanged, so the prefix is tested here first.
  if (!baslar(deger, ZARF)) return std::nullopt;
  return zarfi_ac(deger);
}

struct Muhurlu {
  std::string basliklar, govde, oturum;
};

// The check and the insert in one transaction, so two processes on the same
// file cannot both take the last place.
Sonuc<void> sinirli_ekle(Erisim& e, const KuyrukKaydi& k, const Muhurlu& m) {
  sqlite3* db = e.db();
  // IMMEDIATE takes the write lock before the totals are read, so they still hold at the insert.
  // If it fails no transaction was opened, hence no rollback.
  if (!calistir(db, "BEGIN IMMEDIATE")) return vt_hatasi(db);
  auto geri_al = [db](Hata h) -> Sonuc<void> {
    // Some errors make SQLite roll back by itself; autocommit is then on again and a ROLLBACK
    // would fail. Callers build their vt_hatasi(db) argument before this runs, so the message is
    // that of the first failure.
    if (!sqlite3_get_autocommit(db)) calistir(db, "ROLLBACK");
    return h;
  };
  // The plain body's length is what is stored and summed; headers, session and the sealing
  // overhead do not count toward the bound.
  const auto boyut = static_cast<std::int64_t>(k.govde.size());
  {
    auto d = e.deyim(DOLULUK);
    if (!d || d.deger()->adim() != SQLITE_ROW) return geri_al(vt_hatasi(db));
    if (d.deger()->sutun_tam(0) >= KUYRUK_KAYIT_SINIRI) {
      return geri_al(hata(Hata::Tur::Catisma, "kuyruk dolu: 1000 kayıt"));
    }
    // The sum may reach the bound exactly: with 33554000 bytes stored, a body of 432 fits
    // (33554432) and one of 433 does not.
    if (d.deger()->sutun_tam(1) + boyut > KUYRUK_GOVDE_SINIRI) {
      return geri_al(hata(Hata::Tur::Catisma, "kuyruk dolu: gövdeler 32 MiB sınırını aşar"));
    }
  }
  {
    auto d = e.deyim(EKLE);
    if (!d) return geri_al(vt_hatasi(db));
    Deyim& st = *d.deger();
    if (st.bagla_metin(1, k.kimlik) != SQLITE_OK || st.bagla_tam(2, k.zaman) != SQLITE_OK ||
        st.bagla_metin(3, k.yontem) != SQLITE_OK || st.bagla_metin(4, k.yol) != SQLITE_OK ||
        st.bagla_blob(5, m.basliklar) != SQLITE_OK || st.bagla_blob(6, m.govde) != SQLITE_OK ||
        st.bagla_blob(7, m.oturum) != SQLITE_OK || st.bagla_tam(8, boyut) != SQLITE_OK ||
        st.bagla_metin(9, k.sunucu) != SQLITE_OK || st.adim() != SQLITE_DONE) {
      return geri_al(vt_hatasi(db));
    }
  }
  // A COMMIT that fails, for example on a busy database, can leave the transaction open, and the
  // next BEGIN on this connection would then fail.
  if (!calistir(db, "COMMIT")) return geri_al(vt_hatasi(db));
  return {};
}

// Runs a statement whose one parameter is the id. Success means the statement ran, not that a row
// matched.
Sonuc<void> kimlikli_degisiklik(Veritabani& vt, std::string_view sql, std::string_view kimlik) {
  return vt.kilitle([&](Erisim& e) -> Sonuc<void> {
    auto d = e.deyim(sql);
    if (!d) return vt_hatasi(e.db());
    if (d.deger()->bagla_metin(1, kimlik) != SQLITE_OK || d.deger()->adim() != SQLITE_DONE) {
      return vt_hatasi(e.db());
    }
    return {};
  });
}

}  // namespace

Sonuc<void> kuyruk_semasi(sqlite3* db) {
  if (!calistir(db, TABLO)) return vt_hatasi(db);
  // A table of an earlier version gets the column; its rows keep NULL.
  bool var = false;
  {
    auto d = Deyim::hazirla(db, SUNUCU_SUTUNU_VAR_MI);
    if (!d || d.deger().adim() != SQLITE_ROW) return vt_hatasi(db);
    var = d.deger().sutun_tam(0) > 0;
  }
  if (!var && !calistir(db, SUNUCU_SUTUNU_EKLE)) return vt_hatasi(db);
  return {};
}

Sonuc<void> kuyruga_ekle(Veritabani& vt, const KuyrukKaydi& k) {
  // Such a body would not fit even an empty outbox, so it is turned away before the cost of
  // sealing it.
  if (static_cast<std::int64_t>(k.govde.size()) > KUYRUK_GOVDE_SINIRI) {
    return hata(Hata::Tur::Catisma, "kuyruk dolu: gövdeler 32 MiB sınırını aşar");
  }
  // Sealing happens before the lock, as for the cache.
  auto basliklar = zarfla(basliklari_kodla(k.basliklar));
  auto govde = zarfla(k.govde);
  auto oturum = zarfla(k.oturum);
  for (const auto* z : {&basliklar, &govde, &oturum}) {
    if (*z) continue;
    // The page is only told that sealing failed; the log says why.
    gunluk_yaz("kuyruk kaydı şifrelenemedi: " + z->hata().mesaj);
    return hata(Hata::Tur::Sistem, "şifrelenemedi");
  }
  const Muhurlu m{std::move(basliklar).deger(), std::move(govde).deger(),
                  std::move(oturum).deger()};
  return vt.kilitle([&](Erisim& e) -> Sonuc<void> {
    sqlite3* db = e.db();
    // The page is told the entry is safe only after this commit, so it is
    // synced through to the disk; everything else keeps the cheaper NORMAL.
    // The lock is held throughout, so no other commit runs with FULL.
    if (!calistir(db, "PRAGMA synchronous=FULL")) return vt_hatasi(db);
    auto s = sinirli_ekle(e, k, m);
    // Runs after a failed insert too, so that FULL does not stay on for later commits.
    calistir(db, "PRAGMA synchronous=NORMAL");
    return s;
  });
}

Sonuc<std::optional<BekleyenKayit>> en_eski_bekleyen(Veritabani& vt) {
  // The row as stored, copied out so that opening its three sealed values needs neither the
  // statement nor the lock.
  struct Satir {
    std::string kimlik;
    std::int64_t zaman;
    std::string yontem, yol, basliklar, govde, oturum, sunucu;
  };
  DENE_ATA(satir, vt.kilitle([&](Erisim& e) -> Sonuc<std::optional<Satir>> {
    auto d = e.deyim(EN_ESKI);
    if (!d) return vt_hatasi(e.db());
    const int r = d.deger()->adim();
    // No waiting row is a normal result, kept apart from a failed step.
    if (r == SQLITE_DONE) return std::optional<Satir>();
    if (r != SQLITE_ROW) return vt_hatasi(e.db());
    const Deyim& st = *d.deger();
    return std::optional<Satir>(Satir{st.sutun_metin(0), st.sutun_tam(1), st.sutun_metin(2),
                                      st.sutun_metin(3), st.sutun_metin(4), st.sutun_metin(5),
                                      st.sutun_metin(6), st.sutun_metin(7)});
  }));
  if (!satir) return std::optional<BekleyenKayit>();
  // Unsealing happens after the lock is released.
  BekleyenKayit b{satir->kimlik, std::nullopt};
  auto basliklar_metni = zarfi_ac_kati(satir->basliklar);
  auto govde = zarfi_ac_kati(satir->govde);
  auto oturum = zarfi_ac_kati(satir->oturum);
  // The id still goes back, with kayit empty, so the caller can take the entry out; left waiting,
  // it would be the oldest at the next call again and hold up those behind it.
  if (!basliklar_metni || !govde || !oturum) return std::optional<BekleyenKayit>(std::move(b));
  auto basliklar = basliklari_coz(*basliklar_metni);
  if (!basliklar) return std::optional<BekleyenKayit>(std::move(b));
  b.kayit = KuyrukKaydi{
      satir->kimlik,         satir->zaman,      std::move(satir->yontem), std::move(satir->yol),
      std::move(*basliklar), std::move(*govde), std::move(*oturum),       std::move(satir->sunucu)};
  return std::optional<BekleyenKayit>(std::move(b));
}

Sonuc<void> bekleyeni_sil(Veritabani& vt, std::string_view kimlik) {
  return kimlikli_degisiklik(vt, SIL, kimlik);
}

Sonuc<void> reddet(Veritabani& vt, std::string_view kimlik, int durum, std::string_view cevap) {
  // An answer that cannot be sealed is not kept; the entry still moves, so
  // it is never retried and never lost.
  std::string muhurlu;
  // Cut first, then sealed, because a cut envelope would not open.
  if (auto z = zarfla(utf8_kes(cevap, RED_GOVDE_SINIRI))) {
    muhurlu = std::move(z).deger();
  } else {
    gunluk_yaz("reddedilen kaydın cevabı şifrelenemedi, saklanmadı: " + z.hata().mesaj);
  }
  return vt.kilitle([&](Erisim& e) -> Sonuc<void> {
    auto d = e.deyim(REDDET);
    if (!d) return vt_hatasi(e.db());
    Deyim& st = *d.deger();
    if (st.bagla_metin(1, kimlik) != SQLITE_OK || st.bagla_tam(2, durum) != SQLITE_OK ||
        st.bagla_blob(3, muhurlu) != SQLITE_OK || st.adim() != SQLITE_DONE) {
      return vt_hatasi(e.db());
    }
    return {};
  });
}

// Rejected rows are left out, so this can return 0 while kuyruga_ekle refuses: 1000 rejected rows
// alone fill the outbox.
Sonuc<std::int64_t> bekleyen_sayisi(Veritabani& vt) {
  return vt.kilitle([&](Erisim& e) -> Sonuc<std::int64_t> {
    auto d = e.deyim(SAY);
    if (!d || d.deger()->adim() != SQLITE_ROW) return vt_hatasi(e.db());
    return d.deger()->sutun_tam(0);
  });
}

Sonuc<std::vector<ReddedilenKayit>> reddedilenler(Veritabani& vt) {
  DENE_ATA(liste, vt.kilitle([&](Erisim& e) -> Sonuc<std::vector<ReddedilenKayit>> {
    std::vector<ReddedilenKayit> v;
    auto d = e.deyim(REDDEDILENLER);
    if (!d) return vt_hatasi(e.db());
    Deyim& st = *d.deger();
    int r = SQLITE_ROW;
    while ((r = st.adim()) == SQLITE_ROW) {
      v.push_back(ReddedilenKayit{st.sutun_metin(0), st.sutun_tam(1), st.sutun_metin(2),
                                  st.sutun_metin(3), static_cast<int>(st.sutun_tam(4)),
                                  st.sutun_metin(5)});
    }
    // A step that fails midway drops the rows read so far, so a short list is not taken for the
    // complete one.
    if (r != SQLITE_DONE) return vt_hatasi(e.db());
    return v;
  }));
  // The lock is already released here; until this loop govde holds the sealed bytes.
  for (auto& r : liste) r.govde = zarfi_ac_kati(r.govde).value_or(std::string());
  return liste;
}

Sonuc<bool> reddedileni_sil(Veritabani& vt, std::string_view kimlik) {
  return vt.kilitle([&](Erisim& e) -> Sonuc<bool> {
    auto d = e.deyim(REDDEDILENI_SIL);
    if (!d) return vt_hatasi(e.db());
    if (d.deger()->bagla_metin(1, kimlik) != SQLITE_OK || d.deger()->adim() != SQLITE_DONE) {
      return vt_hatasi(e.db());
    }
    // sqlite3_changes reports on the connection's latest write, so it is read before the lock is
    // released.
    return sqlite3_changes(e.db()) > 0;
  });
}

// The length prefixes make escaping needless, so a name or value may itself hold a colon: Host
// with a:80 becomes 4:Host4:a:80.
std::string basliklari_kodla(const std::vector<Baslik>& basliklar) {
  std::string s;
  for (const auto& [ad, deger] : basliklar) {
    for (const std::string* p : {&ad, &deger}) {
      s += std::to_string(p->size());
      s += ':';
      s += *p;
    }
  }
  return s;
}

std::optional<std::vector<Baslik>> basliklari_coz(std::string_view metin) {
  // Takes one part off the front of metin. From 4:Host4:a:80 the first call returns Host and
  // leaves 4:a:80; the second returns a:80, its inner colon covered by the length.
  auto parca = [&metin]() -> std::optional<std::string> {
    const auto iki_nokta = metin.find(':');
    // A missing length, or one of more than 10 characters, is refused before it is parsed.
    if (iki_nokta == std::string_view::npos || iki_nokta == 0 || iki_nokta > 10) {
      return std::nullopt;
    }
    std::size_t uzunluk = 0;
    const char* bas = metin.data();
    auto [son, ec] = std::from_chars(bas, bas + iki_nokta, uzunluk);
    // from_chars stops at the first non-digit, so in 4x: it ends before the colon and the text is
    // refused.
    if (ec != std::errc() || son != bas + iki_nokta) return std::nullopt;
    metin.remove_prefix(iki_nokta + 1);
    // Compared with what is left after the colon; substr alone would quietly shorten a truncated
    // part.
    if (uzunluk > metin.size()) return std::nullopt;
    std::string p(metin.substr(0, uzunluk));
    metin.remove_prefix(uzunluk);
    return p;
  };
  std::vector<Baslik> v;
  while (!metin.empty()) {
    auto ad = parca();
    if (!ad) return std::nullopt;
    // A name with no value after it refuses the whole text, whereas an empty text is a valid empty
    // list.
    auto deger = parca();
    if (!deger) return std::nullopt;
    v.emplace_back(std::move(*ad), std::move(*deger));
  }
  return v;
}

}  // namespace velmora
