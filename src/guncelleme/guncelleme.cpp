/*
 * Keeps the process-wide update status and the pending update, and runs checks and installations
 * against them. A check asks the feed on the pool for blocking work and stores a found version in
 * both records; kur copies the pending update, marks the status as installing and starts
 * kurulum_gorevi, which clears that mark again if it fails. Each lock is taken for a short block
 * and released before the other is taken or anything is awaited.
 */
#include "guncelleme/guncelleme.h"

#include "guncelleme/guncelleyici.h"
#include "guncelleme/imza_surumu.h"
#include "guncelleme/platform.h"
#include "temel/calisma.h"
#include "temel/gunluk.h"
#include "temel/kilit.h"

namespace velmora {
namespace {

struct Kayitlar {
  // The status lock and the pending lock; never held together.
  Kilit durum_mu;
  std::optional<GuncellemeDurumu> durum GUARDED_BY(durum_mu);
  Kilit bekleyen_mu;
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
  // The first caller fixes the running version and the store flag; afterwards `mevcut` is ignored.
  // The returned reference may be used only while the lock is held.
  if (!k.durum) {
    GuncellemeDurumu d;
    d.mevcut = mevcut;
    d.magaza = magaza_kurulumu();
    k.durum = std::move(d);
  }
  return *k.durum;
}

Sonuc<Guncelleyici> guncelleyici_al(const GuncellemeBaglami& b) {
  if (!b.guncelleyici) return hata(Hata::Tur::Sistem, "no updater is registered");
  return b.guncelleyici->guncelleyici_al(b.surum);
}

}  // namespace

GuncellemeDurumu durum_al(const std::string& mevcut) {
  auto& k = kayitlar();
  KilitTut kilit(k.durum_mu);
  // The copy is made before the lock is released, so the caller gets one consistent state.
  return durum_kaydi(k, mevcut);
}

asio::awaitable<void> denetle(GuncellemeBaglami b) {
  const GuncellemeDurumu d = durum_al(b.surum);
  if (d.magaza || d.kuruluyor) co_return;

  auto g = guncelleyici_al(b);
  if (!g) {
    gunluk_yaz("güncelleme denetlenemedi: " + g.hata().mesaj);
    co_return;
  }
  // The updater moves into the closure, so the blocking call owns what it works with. An exception
  // becomes an error result and is logged like any other failed check.
  auto sorgu = [g = std::move(g).deger()]() -> Sonuc<std::optional<Guncelleme>> {
    try {
      return g.sorgula();
    } catch (const std::exception& e) {
      return hata(Hata::Tur::Sistem, e.what());
    }
  };
  auto sonuc = co_await b.calisma->engelleyerek(std::move(sorgu));
  if (!sonuc) {
    gunluk_yaz("güncelleme denetlenemedi: " + sonuc.hata().mesaj);
    // A failed check leaves the version found earlier and the pending update as they were.
    co_return;
  }

  auto& k = kayitlar();
  std::optional<Guncelleme>& bulunan = sonuc.deger();
  if (!bulunan) {
    KilitTut kilit(k.durum_mu);
    GuncellemeDurumu& kayit = durum_kaydi(k, b.surum);
    kayit.yeni.reset();
    kayit.notlar.reset();
    co_return;
  }
  // Copied before the move below empties `bulunan`; the status is written later, under the other
  // lock.
  const std::string surum = bulunan->surum;
  const std::optional<std::string> notlar = bulunan->notlar;
  {
    // The pending update is stored before the status announces it, so whoever sees `yeni` and
    // calls kur at once finds something to install.
    KilitTut kilit(k.bekleyen_mu);
    k.bekleyen = std::move(*bulunan);
  }
  {
    KilitTut kilit(k.durum_mu);
    GuncellemeDurumu& kayit = durum_kaydi(k, b.surum);
    kayit.yeni = surum;
    kayit.notlar = notlar;
    kayit.hata.reset();
  }
}

KurSonucu kur(GuncellemeBaglami b, const std::string& mevcut) {
  auto& k = kayitlar();
  {
    KilitTut kilit(k.durum_mu);
    // Looked at first so that a request during an installation hears about that one, even if
    // nothing is pending. It decides nothing final, since the lock is released again before the
    // pending update is read.
    if (durum_kaydi(k, mevcut).kuruluyor) return KurSonucu::ZatenKuruluyor;
  }
  std::optional<Guncelleme> kopya;
  {
    KilitTut kilit(k.bekleyen_mu);
    // Copied rather than moved out, so a failed installation can be tried again without a new
    // check.
    kopya = k.bekleyen;
  }
  if (!kopya) return KurSonucu::BekleyenYok;
  {
    // The test and the setting are one step, so of two requests at the same
    // moment only one starts an installation.
    KilitTut kilit(k.durum_mu);
    GuncellemeDurumu& kayit = durum_kaydi(k, mevcut);
    if (kayit.kuruluyor) return KurSonucu::ZatenKuruluyor;
    kayit.kuruluyor = true;
    kayit.hata.reset();
  }
  gunluk_yaz("güncelleme kuruluyor: " + mevcut + " → " + kopya->surum);
  // Taken out first because `b` is moved into the task on the next line.
  auto calisma = b.calisma;
  calisma->baslat(kurulum_gorevi(std::move(*kopya), std::move(b)));
  return KurSonucu::Basladi;
}

asio::awaitable<void> kurulum_gorevi(Guncelleme guncelleme, GuncellemeBaglami b) {
  // A starting value only; both branches below overwrite it.
  Sonuc<void> sonuc = hata(Hata::Tur::Sistem, "no updater is registered");
  std::optional<Guncelleyici> g;
  if (auto alinan = guncelleyici_al(b)) {
    g = std::move(alinan).deger();
    // References are enough: both objects live in this coroutine's frame, which stays suspended
    // while the call runs.
    auto kurma = [&g, &guncelleme]() -> Sonuc<void> {
      try {
        return g->indir_ve_kur(guncelleme);
      } catch (const std::exception& e) {
        return hata(Hata::Tur::Sistem, e.what());
      }
    };
    sonuc = co_await b.calisma->engelleyerek(std::move(kurma));
  } else {
    sonuc = alinan.hata();
  }

  // `kuruluyor` stays true on this path, so no second installation can start while the process is
  // being replaced. Success is possible only through the first branch, so `g` is set.
  if (sonuc) {
    // Still here: the installer started but this process was not ended.
    g->yeniden_baslat();
    co_return;
  }
  gunluk_yaz("güncelleme kurulamadı: " + sonuc.hata().mesaj);
  auto& k = kayitlar();
  KilitTut kilit(k.durum_mu);
  GuncellemeDurumu& kayit = durum_kaydi(k, b.surum);
  // The mark and the message change under one lock, so a reader never sees the installation ended
  // without its reason.
  kayit.kuruluyor = false;
  // A signature made for another version is no network fault: it has its own message.
  kayit.hata = sonuc.hata().mesaj == IMZA_SURUMU_UYMUYOR_MESAJI ? IMZA_SURUMU_UYMUYOR_MESAJI
                                                                : KURULAMADI_MESAJI;
}

asio::awaitable<void> periyodik_denetim(GuncellemeKaynagi kaynak, std::shared_ptr<Saat> saat) {
  co_await saat->bekle(ILK_DENETIM_BEKLEMESI);
  for (;;) {
    {
      // The inner block releases the context before the long wait, so the schedule does not keep
      // the application's objects alive between checks.
      auto b = kaynak();
      if (!b) co_return;
      try {
        co_await denetle(std::move(*b));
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
    // The block ends the first lock before the second is taken, as everywhere in these rules.
    KilitTut kilit(k.durum_mu);
    k.durum.reset();
  }
  KilitTut kilit(k.bekleyen_mu);
  k.bekleyen.reset();
}

}  // namespace velmora
