#include "vekil/masaustu.h"

#include <nlohmann/json.hpp>

#include "depo/ayar.h"
#include "seri/portlar.h"
#include "seri/seri_okuyucu.h"
#include "temel/calisma.h"
#include "temel/gunluk.h"
#include "vekil/json_yanit.h"
#include "yazici/yazici.h"

namespace velmora {
namespace {

// Ports are listed on the blocking pool; any failure there is an empty list.
// The work is a named object, never built inside the co_await: GCC 12
// destroys such a temporary twice.
asio::awaitable<std::vector<SeriPort>> portlar(Uygulama& uyg) {
  auto is = [] { return portlari_listele(); };
  std::vector<SeriPort> bos;
  co_return co_await uyg.calisma->engelleyerek_ya_da(std::move(is), std::move(bos));
}

// The rule looks at the device behind the path (links, sysfs): on the
// blocking pool, where a failure counts as invalid.
asio::awaitable<bool> gecerli_mi(Uygulama& uyg, SeriAyar ayar) {
  auto is = [ayar = std::move(ayar)]() -> bool {
    try {
      return dogrula(ayar);
    } catch (...) {
      return false;
    }
  };
  // The inner catch covers the check itself, this one a job that the pool could not run or finish.
  try {
    co_return co_await uyg.calisma->engelleyerek(std::move(is));
  } catch (...) {
    co_return false;
  }
}

// The stored settings, read on the blocking pool (the database lock may be
// held for a whole sale's commit); unreadable or unstored, the defaults.
asio::awaitable<SeriAyar> saklanan_seri_ayari(Uygulama& uyg) {
  auto oku = [vt = uyg.veritabani.get()]() -> SeriAyar {
    if (auto metin = ayar_oku(*vt, "seri")) {
      if (auto a = seri_ayar_oku(*metin)) return *a;
    }
    return SeriAyar{};
  };
  SeriAyar varsayilan;
  co_return co_await uyg.calisma->engelleyerek_ya_da(std::move(oku), std::move(varsayilan));
}

// On the blocking pool too, among the ordered writes: changes are written in
// the order they reach here and their tasks resume in that order, so the
// reader, started after, ends on the settings the disk ends on. ayar_yaz
// logs its own failures; what throws (memory, a stopping pool) is one line.
asio::awaitable<void> seri_ayarini_sakla(Uygulama& uyg, const SeriAyar& ayar) {
  auto yaz = [vt = uyg.veritabani.get(), metin = seri_ayar_metni(ayar)]() -> bool {
    try {
      ayar_yaz(*vt, "seri", metin);
      return true;
    } catch (...) {
      return false;  // caught on the pool, as no exception crosses a thread
    }
  };
  bool yazildi = false;
  try {
    yazildi = co_await uyg.calisma->sirayla_bekle(std::move(yaz));
  } catch (...) {
  }
  if (!yazildi) gunluk_yaz("seri ayarı yazılamadı");
}

asio::awaitable<Yanit> seri_durum_yaniti(Uygulama& uyg) {
  const SeriAyar ayar = co_await saklanan_seri_ayari(uyg);
  nlohmann::json liste = nlohmann::json::array();
  for (const auto& p : co_await portlar(uyg)) liste.push_back({{"ad", p.ad}, {"tanim", p.tanim}});
  const SeriDurum d = uyg.okuyucu->durum();
  co_return json_yanit(
      200, {{"ayar", {{"hiz", ayar.hiz}, {"port", ayar.port}}},
            {"durum",
             {{"bagli", d.bagli},
              {"hata", secimli(d.hata)},
              {"son", secimli(d.son)},
              {"sonZaman", secimli(d.sonZaman)}}},
            {"hizlar", HIZLAR},
            {"portlar", std::move(liste)}});
}

}  // namespace

asio::awaitable<Yanit> durum_ucu(Uygulama& uyg, const Istek&) {
  co_return json_yanit(200, {{"cevrimici", uyg.cevrimici.load()}, {"surum", uyg.surum}});
}

asio::awaitable<Yanit> seri_ucu(Uygulama& uyg, const Istek& istek) {
  if (istek.yontem == "POST") {
    const auto ayar = seri_ayar_oku(istek.govde);
    bool gecerli = false;
    if (ayar) gecerli = co_await gecerli_mi(uyg, *ayar);
    if (!gecerli) co_return hata_yaniti(400, "Port ya da hız geçersiz.");
    co_await seri_ayarini_sakla(uyg, *ayar);
    uyg.okuyucu->baslat(*ayar);
  }
  co_return co_await seri_durum_yaniti(uyg);
}

asio::awaitable<Yanit> yazicilar_ucu(Uygulama& uyg, const Istek&) {
  auto is = [] { return yazicilari_listele(); };
  std::vector<Yazici> bos;
  const std::vector<Yazici> liste =
      co_await uyg.calisma->engelleyerek_ya_da(std::move(is), std::move(bos));
  nlohmann::json yazicilar = nlohmann::json::array();
  for (const auto& y : liste) {
    yazicilar.push_back({{"ad", y.ad},
                         {"fisYazicisi", y.fisYazicisi},
                         {"hazir", y.hazir},
                         {"port", y.port},
                         {"surucu", y.surucu},
                         {"varsayilan", y.varsayilan}});
  }
  co_return json_yanit(200, {{"yazicilar", std::move(yazicilar)}});
}

asio::awaitable<Yanit> yazdir_ucu(Uygulama& uyg, const Istek& istek) {
  auto fis = fis_istegini_oku(istek.govde);
  if (!fis) co_return hata_yaniti(400, "Yazıcı ya da fiş verisi geçersiz.");

  // The job owns the receipt; the outer `fis` is moved from and must not be read after this.
  auto is = [fis = std::move(*fis)] { return yazdir(fis.yazici, fis.veri); };
  // The fallback is an error, so a job that breaks off is answered with 502 and not as printed.
  Sonuc<void> yarida = hata(Hata::Tur::Sistem, "Yazdırma yarıda kaldı");
  const Sonuc<void> s = co_await uyg.calisma->engelleyerek_ya_da(std::move(is), std::move(yarida));
  if (!s) {
    gunluk_yaz("yazdırılamadı: " + s.hata().mesaj);
    co_return hata_yaniti(502, s.hata().mesaj);
  }
  co_return tamam_yaniti();
}

}  // namespace velmora
