#include "guncelleme/guncelleme.h"

#include <mutex>

#include "guncelleme/guncelleyici.h"
#include "guncelleme/imza_surumu.h"
#include "guncelleme/platform.h"
#include "lib/calisma.h"
#include "lib/gunluk.h"
#include "lib/kilit.h"

namespace velmora {
namespace {

struct Kayitlar {
  // The status lock and the pending lock; never held together.
  std::mutex durum_mu;
  std::optional<GuncellemeDurumu> durum GUARDED_BY(durum_mu);
  std::mutex bekleyen_mu;
  std::optional<Guncelleme> bekleyen GUARDED_BY(bekleyen_mu);
};

// Lives until the process ends, so that tasks still running at exit never
// see it destroyed.
Kayitlar& kayitlar() {
  static Kayitlar* k = new Kayitlar;
  return *k;
}

// Caller holds durum_mu.
GuncellemeDurumu& durum_kaydi(Kayitlar& k, const std::string& mevcut) REQUIRES(k.durum_mu) {
  if (!k.durum) {
    GuncellemeDurumu d;
    d.mevcut = mevcut;
    d.magaza = magaza_kurulumu();
    k.durum = std::move(d);
  }
  return *k.durum;
}

Sonuc<Guncelleyici> guncelleyici_al(const Uygulama& uyg) {
  if (!uyg.guncelleyici) return hata(Hata::Tur::Sistem, "no updater is registered");
  return uyg.guncelleyici->guncelleyici_al(uyg.surum);
}

}  // namespace

GuncellemeDurumu durum_al(const std::string& mevcut) {
  auto& k = kayitlar();
  std::lock_guard<std::mutex> kilit(k.durum_mu);
  return durum_kaydi(k, mevcut);
}

asio::awaitable<void> denetle(std::shared_ptr<Uygulama> uyg) {
  const GuncellemeDurumu d = durum_al(uyg->surum);
  if (d.magaza || d.kuruluyor) co_return;

  auto g = guncelleyici_al(*uyg);
  if (!g) {
    gunluk_yaz("güncelleme denetlenemedi: " + g.hata().mesaj);
    co_return;
  }
  auto sorgu = [g = std::move(g).deger()]() -> Sonuc<std::optional<Guncelleme>> {
    try {
      return g.sorgula();
    } catch (const std::exception& e) {
      return hata(Hata::Tur::Sistem, e.what());
    }
  };
  auto sonuc = co_await uyg->calisma->engelleyerek(std::move(sorgu));
  if (!sonuc) {
    gunluk_yaz("güncelleme denetlenemedi: " + sonuc.hata().mesaj);
    co_return;
  }

  auto& k = kayitlar();
  std::optional<Guncelleme>& bulunan = sonuc.deger();
  if (!bulunan) {
    std::lock_guard<std::mutex> kilit(k.durum_mu);
    GuncellemeDurumu& kayit = durum_kaydi(k, uyg->surum);
    kayit.yeni.reset();
    kayit.notlar.reset();
    co_return;
  }
  const std::string surum = bulunan->surum;
  const std::optional<std::string> notlar = bulunan->notlar;
  {
    std::lock_guard<std::mutex> kilit(k.bekleyen_mu);
    k.bekleyen = std::move(*bulunan);
  }
  {
    std::lock_guard<std::mutex> kilit(k.durum_mu);
    GuncellemeDurumu& kayit = durum_kaydi(k, uyg->surum);
    kayit.yeni = surum;
    kayit.notlar = notlar;
    kayit.hata.reset();
  }
}

KurSonucu kur(std::shared_ptr<Uygulama> uyg, const std::string& mevcut) {
  auto& k = kayitlar();
  {
    std::lock_guard<std::mutex> kilit(k.durum_mu);
    if (durum_kaydi(k, mevcut).kuruluyor) return KurSonucu::ZatenKuruluyor;
  }
  std::optional<Guncelleme> kopya;
  {
    std::lock_guard<std::mutex> kilit(k.bekleyen_mu);
    kopya = k.bekleyen;
  }
  if (!kopya) return KurSonucu::BekleyenYok;
  {
    // The test and the setting are one step, so of two requests at the same
    // moment only one starts an installation.
    std::lock_guard<std::mutex> kilit(k.durum_mu);
    GuncellemeDurumu& kayit = durum_kaydi(k, mevcut);
    if (kayit.kuruluyor) return KurSonucu::ZatenKuruluyor;
    kayit.kuruluyor = true;
    kayit.hata.reset();
  }
  gunluk_yaz("güncelleme kuruluyor: " + mevcut + " → " + kopya->surum);
  auto calisma = uyg->calisma;
  calisma->baslat(kurulum_gorevi(std::move(*kopya), std::move(uyg)));
  return KurSonucu::Basladi;
}

asio::awaitable<void> kurulum_gorevi(Guncelleme guncelleme, std::shared_ptr<Uygulama> uyg) {
  Sonuc<void> sonuc = hata(Hata::Tur::Sistem, "no updater is registered");
  std::optional<Guncelleyici> g;
  if (auto alinan = guncelleyici_al(*uyg)) {
    g = std::move(alinan).deger();
    auto kurma = [&g, &guncelleme]() -> Sonuc<void> {
      try {
        return g->indir_ve_kur(guncelleme);
      } catch (const std::exception& e) {
        return hata(Hata::Tur::Sistem, e.what());
      }
    };
    sonuc = co_await uyg->calisma->engelleyerek(std::move(kurma));
  } else {
    sonuc = alinan.hata();
  }

  if (sonuc) {
    // Still here: the installer started but this process was not ended.
    g->yeniden_baslat();
    co_return;
  }
  gunluk_yaz("güncelleme kurulamadı: " + sonuc.hata().mesaj);
  auto& k = kayitlar();
  std::lock_guard<std::mutex> kilit(k.durum_mu);
  GuncellemeDurumu& kayit = durum_kaydi(k, uyg->surum);
  kayit.kuruluyor = false;
  // A signature made for another version is no network fault: it has its own message.
  kayit.hata = sonuc.hata().mesaj == IMZA_SURUMU_UYMUYOR_MESAJI ? IMZA_SURUMU_UYMUYOR_MESAJI
                                                                : KURULAMADI_MESAJI;
}

asio::awaitable<void> periyodik_denetim(std::weak_ptr<Uygulama> uyg, std::shared_ptr<Saat> saat) {
  co_await saat->bekle(ILK_DENETIM_BEKLEMESI);
  for (;;) {
    {
      auto guclu = uyg.lock();
      if (!guclu) co_return;
      try {
        co_await denetle(std::move(guclu));
      } catch (...) {
        // A check that throws is a failed check; the schedule goes on.
      }
    }
    co_await saat->bekle(DENETIM_ARALIGI);
  }
}

void guncelleme_sifirla_test() {
  auto& k = kayitlar();
  {
    std::lock_guard<std::mutex> kilit(k.durum_mu);
    k.durum.reset();
  }
  std::lock_guard<std::mutex> kilit(k.bekleyen_mu);
  k.bekleyen.reset();
}

}  // namespace velmora
