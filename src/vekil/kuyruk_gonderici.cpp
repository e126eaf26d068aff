#include "vekil/kuyruk_gonderici.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <exception>
#include <type_traits>

#include "depo/kuyruk.h"
#include "temel/calisma.h"
#include "temel/gunluk.h"
#include "temel/zaman.h"
#include "vekil/istek_yolu.h"
#include "vekil/istemci.h"
#include "vekil/kuyruk_karari.h"
#include "vekil/sayfa_kanali.h"

namespace velmora {

namespace {

// The database work of the replay runs on the blocking pool, each step a
// small coroutine with a named job (see Calisma::engelleyerek): `is` gets the
// database and returns a Sonuc, which fails as "iç hata" when `is` throws or
// the pool cannot run it.
template <class F, class R = std::invoke_result_t<const F&, Veritabani&>>
asio::awaitable<R> veritabaninda(Uygulama& uyg, F is) {
  Veritabani* vt = uyg.veritabani.get();
  auto adim = [vt, is = std::move(is)]() { return is(*vt); };
  R yedek = hata(Hata::Tur::Sistem, "iç hata");
  co_return co_await uyg.calisma->engelleyerek_ya_da(std::move(adim), std::move(yedek));
}

asio::awaitable<Sonuc<std::int64_t>> bekleyenler(Uygulama& uyg) {
  auto say = [](Veritabani& vt) { return bekleyen_sayisi(vt); };
  co_return co_await veritabaninda(uyg, std::move(say));
}

}  // namespace

std::chrono::milliseconds bekleme_suresi(const KuyrukAyari& ayar, unsigned basarisiz) {
  auto sure = ayar.ilk_bekleme;
  for (unsigned i = 1; i < basarisiz && sure < ayar.en_uzun_bekleme; ++i) sure *= 2;
  return std::min(sure, ayar.en_uzun_bekleme);
}

KuyrukGonderici::KuyrukGonderici(asio::io_context& baglam, KuyrukAyari ayar)
    : ayar_(ayar), serit_(asio::make_strand(baglam)), zamanlayici_(serit_) {}

void KuyrukGonderici::uyan() {
  asio::post(serit_, [ben = shared_from_this()] {
    ben->uyandir_ = true;
    ben->degisti_ = true;
    ben->zamanlayici_.cancel();
  });
}

void KuyrukGonderici::eklendi() {
  asio::post(serit_, [ben = shared_from_this()] {
    ben->degisti_ = true;
    ben->zamanlayici_.cancel();
  });
}

KuyrukGonderici::Durum KuyrukGonderici::durum() const {
  KilitTut k(mu_);
  return Durum{son_deneme_, son_hata_};
}

void KuyrukGonderici::kaydet(std::optional<std::string> hata_metni) {
  KilitTut k(mu_);
  son_deneme_ = simdi_ms();
  son_hata_ = std::move(hata_metni);
}

void KuyrukGonderici::baslat(std::shared_ptr<KuyrukGonderici> ben, std::weak_ptr<Uygulama> uyg) {
  auto serit = ben->serit_;
  asio::co_spawn(serit, dongu(std::move(ben), std::move(uyg)), asio::detached);
}

// The frame holds this object (its timer must outlive the wait) and the
// application only while a pass runs: after the application is gone the
// next wake-up ends the task.
asio::awaitable<void> KuyrukGonderici::dongu(std::shared_ptr<KuyrukGonderici> ben,
                                            std::weak_ptr<Uygulama> zayif) {
  for (;;) {
    if (!ben->uyandir_) {
      bool bos = false;
      ben->degisti_ = false;
      {
        auto uyg = zayif.lock();
        if (!uyg) co_return;
        const Sonuc<std::int64_t> n = co_await bekleyenler(*uyg);
        bos = n && n.deger() == 0;
      }
      // A wake or an entry that came while counting: count again.
      if (ben->degisti_) continue;
      // With nothing waiting, only a wake or a new entry ends the wait. A
      // count that failed keeps the timer, so entries are not forgotten.
      if (bos) {
        ben->zamanlayici_.expires_at(asio::steady_timer::time_point::max());
      } else {
        ben->zamanlayici_.expires_after(bekleme_suresi(ben->ayar_, ben->basarisiz_));
      }
      std::error_code ec;
      co_await ben->zamanlayici_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      if (ec && !ben->uyandir_) continue;  // an added entry: wait anew
    }
    ben->uyandir_ = false;
    auto uyg = zayif.lock();
    if (!uyg) co_return;
    GecisSonucu s = GecisSonucu::Durdu;
    try {
      s = co_await ben->gecis(*uyg);
    } catch (const std::exception& e) {
      ben->kaydet(std::string("iç hata: ") + e.what());
    } catch (...) {
      ben->kaydet(std::string("iç hata"));
    }
    ben->basarisiz_ = s == GecisSonucu::Bitti ? 0 : ben->basarisiz_ + 1;
  }
}

namespace {

enum class Karar { Sil, Durdur, Reddet };

// 2xx and 3xx: the server took it. 408, 429 and 5xx: later, in order. Any
// other 4xx: never again. What is left (1xx, 600 and above) is not a
// verdict: kept, and the pass stops.
Karar karar(std::uint16_t durum) {
  if (durum >= 200 && durum < 400) return Karar::Sil;
  if (durum >= 400 && durum < 500 && durum != 408 && durum != 429) return Karar::Reddet;
  return Karar::Durdur;
}

asio::awaitable<Sonuc<std::optional<BekleyenKayit>>> en_eskiyi_oku(Uygulama& uyg) {
  auto oku = [](Veritabani& vt) { return en_eski_bekleyen(vt); };
  co_return co_await veritabaninda(uyg, std::move(oku));
}

asio::awaitable<Sonuc<void>> sil(Uygulama& uyg, std::string kimlik) {
  auto is = [kimlik = std::move(kimlik)](Veritabani& vt) { return bekleyeni_sil(vt, kimlik); };
  co_return co_await veritabaninda(uyg, std::move(is));
}

asio::awaitable<Sonuc<void>> reddedilenlere_tasi(Uygulama& uyg, std::string kimlik, int durum,
                                                 std::string cevap) {
  auto is = [kimlik = std::move(kimlik), durum, cevap = std::move(cevap)](Veritabani& vt) {
    return reddet(vt, kimlik, durum, cevap);
  };
  co_return co_await veritabaninda(uyg, std::move(is));
}

// Tells the pages about an entry, with the number still waiting (0 when it
// cannot be counted: the event still tells of the entry).
asio::awaitable<void> olay(Uygulama& uyg, std::string kimlik, const char* durum) {
  if (!uyg.sayfalar) co_return;
  const Sonuc<std::int64_t> n = co_await bekleyenler(uyg);
  uyg.sayfalar->kuyruk_olayi(kimlik, durum, n ? n.deger() : 0);
}

}  // namespace

asio::awaitable<KuyrukGonderici::GecisSonucu> KuyrukGonderici::gecis(Uygulama& uyg) {
  for (;;) {
    Sonuc<std::optional<BekleyenKayit>> okunan = co_await en_eskiyi_oku(uyg);
    if (!okunan) {
      kaydet(okunan.hata().mesaj);
      co_return GecisSonucu::Durdu;
    }
    std::optional<BekleyenKayit>& b = okunan.deger();
    if (!b) co_return GecisSonucu::Bitti;
    const std::string kimlik = b->kimlik;

    if (!b->kayit) {
      // Sealed by another user or damaged: it can never be sent as it was.
      if (auto s = co_await reddedilenlere_tasi(uyg, kimlik, 0, "kayıt açılamadı"); !s) {
        kaydet(s.hata().mesaj);
        co_return GecisSonucu::Durdu;
      }
      gunluk_yaz("kuyruk kaydı açılamadı, reddedildi: " + kimlik);
      co_await olay(uyg, kimlik, "reddedildi");
      continue;
    }

    // What can never be sent goes to the rejected list, and the pass goes
    // on: left waiting, it would hold every sale behind it.
    auto gonderilemez = [&](std::string neden) -> asio::awaitable<bool> {
      const std::string satir =
          "kuyruk kaydı gönderilemez, reddedildi: " + kimlik + " (" + neden + ")";
      if (auto s = co_await reddedilenlere_tasi(uyg, kimlik, 0, std::move(neden)); !s) {
        kaydet(s.hata().mesaj);
        co_return false;
      }
      gunluk_yaz(satir);
      co_await olay(uyg, kimlik, "reddedildi");
      co_return true;
    };
    // Stored before the program refused such addresses at queueing.
    if (b->kayit->yol.size() > YOL_SINIRI) {
      if (!co_await gonderilemez(std::string(UZUN_ADRES_METNI))) co_return GecisSonucu::Durdu;
      continue;
    }
    // Queued for another server (the program has since been pointed
    // elsewhere): neither its write nor its session may reach this one.
    if (!b->kayit->sunucu.empty() && b->kayit->sunucu != uyg.sunucu) {
      if (!co_await gonderilemez("başka bir sunucu için kuyruğa alınmış: " + b->kayit->sunucu))
        co_return GecisSonucu::Durdu;
      continue;
    }

    HttpSonucu sonuc =
        co_await uyg.istemci->gonder(tekrar_istegi(uyg, *b->kayit), asio::use_awaitable);
    if (!sonuc) {
      if (sonuc.hata().tur == Hata::Tur::Gecersiz) {
        // The client refuses the request itself: no retry can change that.
        if (!co_await gonderilemez(sonuc.hata().mesaj)) co_return GecisSonucu::Durdu;
        continue;
      }
      cevrimici_yaz(uyg, false, false);
      kaydet("sunucuya ulaşılamadı: " + sonuc.hata().mesaj);
      co_return GecisSonucu::Durdu;
    }
    cevrimici_yaz(uyg, true, false);
    // A replay's "set-cookie" is not looked at: the entry's session is not
    // the current one, and no page waits for this answer.
    HttpYaniti& cevap = sonuc.deger();
    switch (karar(cevap.durum)) {
      case Karar::Sil:
        if (auto s = co_await sil(uyg, kimlik); !s) {
          // Left in place it goes again with the same key; the server drops the repeat.
          kaydet(s.hata().mesaj);
          co_return GecisSonucu::Durdu;
        }
        kaydet(std::nullopt);
        co_await olay(uyg, kimlik, "gonderildi");
        break;
      case Karar::Durdur:
        kaydet("sunucu " + std::to_string(cevap.durum) + " yanıtı verdi");
        co_return GecisSonucu::Durdu;
      case Karar::Reddet:
        if (auto s = co_await reddedilenlere_tasi(uyg, kimlik, cevap.durum, std::move(cevap.govde));
            !s) {
          kaydet(s.hata().mesaj);
          co_return GecisSonucu::Durdu;
        }
        kaydet(std::nullopt);
        gunluk_yaz("kuyruk kaydı reddedildi (" + std::to_string(cevap.durum) + "): " + kimlik);
        co_await olay(uyg, kimlik, "reddedildi");
        break;
    }
  }
}

void kuyrugu_baslat(const std::shared_ptr<Uygulama>& uyg, KuyrukAyari ayar) {
  if (!uyg->kuyruk) uyg->kuyruk = std::make_shared<KuyrukGonderici>(uyg->calisma->baglam(), ayar);
  KuyrukGonderici::baslat(uyg->kuyruk, uyg);
}

}  // namespace velmora
