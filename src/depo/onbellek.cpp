#include "depo/onbellek.h"

#include "depo/muhur.h"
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

constexpr std::string_view BUDA =
    "DELETE FROM onbellek WHERE anahtar IN (\n"
    "SELECT anahtar FROM onbellek WHERE parca = ?1 ORDER BY zaman DESC LIMIT -1 OFFSET ?2)";

constexpr std::string_view OKU = "SELECT durum, tur, govde, zaman FROM onbellek WHERE anahtar = ?1";

constexpr std::string_view TEMIZLE = "DELETE FROM onbellek WHERE parca = 0";

constexpr std::int64_t sinir(int parca) {
  return parca == PARCA_ORTAK ? 4000 : 1500;
}

// Visible ASCII, space, tab and bytes from 0x80: what a header value may carry.
bool baslik_degeri_gecerli(std::string_view s) {
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (!(b == '\t' || (b >= 0x20 && b != 0x7F))) return false;
  }
  return true;
}

// The upsert's error text, or nothing when it succeeded.
std::optional<std::string> upsert(sqlite3* db, std::string_view anahtar, int parca,
                                  const OnbellekKaydi& kayit, std::string_view govde) {
  auto d = Deyim::hazirla(db, YAZ);
  if (!d) return d.hata().mesaj;
  Deyim& st = d.deger();
  if (st.bagla_metin(1, anahtar) != SQLITE_OK || st.bagla_tam(2, parca) != SQLITE_OK ||
      st.bagla_tam(3, kayit.durum) != SQLITE_OK || st.bagla_metin(4, kayit.tur) != SQLITE_OK ||
      st.bagla_blob(5, govde) != SQLITE_OK || st.bagla_tam(6, kayit.zaman) != SQLITE_OK ||
      st.adim() != SQLITE_DONE) {
    return std::string(sqlite3_errmsg(db));
  }
  return std::nullopt;
}

void buda(sqlite3* db, int parca) {
  auto d = Deyim::hazirla(db, BUDA);
  if (!d) return;
  if (d.deger().bagla_tam(1, parca) != SQLITE_OK ||
      d.deger().bagla_tam(2, sinir(parca)) != SQLITE_OK) {
    return;
  }
  (void)d.deger().adim();
}

}  // namespace

void onbellege_yaz(Veritabani& vt, std::string_view anahtar, bool ortak,
                   const OnbellekKaydi& kayit) {
  const int parca = ortak ? PARCA_ORTAK : PARCA_OTURUM;
  // Sealing happens before the lock so it never holds up other database users.
  std::optional<std::string> zarf;
  if (!ortak) {
    zarf = zarfla(kayit.govde);
    if (!zarf) {
      gunluk_yaz("önbellek şifrelenemedi, yazılmadı (" + std::string(anahtar) + ")");
      return;
    }
  }
  const std::string_view govde = ortak ? std::string_view(kayit.govde) : std::string_view(*zarf);
  // Upsert and trim under one hold of the lock, so no other statement runs between them.
  const auto hata_metni = vt.kilitle([&](sqlite3* db) {
    auto h = upsert(db, anahtar, parca, kayit, govde);
    buda(db, parca);  // also after a failed upsert
    return h;
  });
  if (hata_metni) {
    gunluk_yaz("önbellek yazılamadı (" + std::string(anahtar) + "): " + *hata_metni);
  }
}

std::optional<OnbellekKaydi> onbellekten_oku(Veritabani& vt, std::string_view anahtar) {
  struct Satir {
    std::int64_t durum;
    std::string tur;
    std::string govde;
    std::int64_t zaman;
  };
  auto satir = vt.kilitle([&](sqlite3* db) -> std::optional<Satir> {
    auto d = Deyim::hazirla(db, OKU);
    if (!d) return std::nullopt;
    Deyim& st = d.deger();
    if (st.bagla_metin(1, anahtar) != SQLITE_OK || st.adim() != SQLITE_ROW) return std::nullopt;
    // A value of another storage class does not fit its field.
    if (st.sutun_turu(0) != SQLITE_INTEGER || st.sutun_turu(1) != SQLITE_TEXT ||
        st.sutun_turu(3) != SQLITE_INTEGER) {
      return std::nullopt;
    }
    return Satir{st.sutun_tam(0), st.sutun_metin(1), st.sutun_metin(2), st.sutun_tam(3)};
  });
  if (!satir) return std::nullopt;
  if (satir->durum < 0 || satir->durum > 65535 || !utf8_gecerli(satir->tur)) return std::nullopt;
  // Unsealing happens after the lock is released.
  auto govde = zarfi_ac(satir->govde);
  if (!govde) return std::nullopt;
  OnbellekKaydi k;
  k.tur = std::move(satir->tur);
  k.govde = std::move(*govde);
  k.zaman = satir->zaman;
  k.durum = static_cast<std::uint16_t>(satir->durum);
  return k;
}

Yanit onbellek_yaniti(const OnbellekKaydi& kayit, bool zaman_basligi) {
  Yanit y;
  y.durum = (kayit.durum >= 100 && kayit.durum <= 999) ? kayit.durum : 200;
  if (baslik_degeri_gecerli(kayit.tur)) y.basliklar.emplace_back("content-type", kayit.tur);
  y.basliklar.emplace_back("cache-control", "no-store");
  if (zaman_basligi) y.basliklar.emplace_back("x-velmora-onbellek", utc_metni(kayit.zaman));
  y.govde = kayit.govde;
  return y;
}

void oturum_onbellegini_temizle(Veritabani& vt) {
  vt.kilitle([](sqlite3* db) {
    auto d = Deyim::hazirla(db, TEMIZLE);
    if (d) (void)d.deger().adim();
  });
}

}  // namespace velmora
