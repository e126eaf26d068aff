#include "uygulama/kurulum.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "depo/ayar.h"
#include "guncelleme/guncelleme.h"
#include "guncelleme/guncelleyici.h"
#include "seri/seri_okuyucu.h"
#include "temel/calisma.h"
#include "temel/gunluk.h"
#include "temel/ozel_dosya.h"
#include "temel/urun.h"
#include "temel/yol.h"
#include "temel/zaman.h"
#include "uygulama/pencere.h"
#include "uygulama/sunucu.h"
#include "vekil/guncelleme_ucu.h"
#include "vekil/istemci.h"
#include "vekil/kuyruk_gonderici.h"
#include "vekil/oturum.h"
#include "vekil/sayfa_kanali.h"
#include "vekil/sema_isleyici.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A log that is not a regular file (a link, FIFO, device or folder planted
// under its name) is moved aside before anything writes to it; where that
// fails the log stays off. Either way one line on standard error says so.
// False: the log stays off.
bool gunlugu_hazirla(const fs::path& yol) {
  std::error_code ec;
  const fs::file_type tur = fs::symlink_status(yol, ec).type();
  if (tur == fs::file_type::not_found || tur == fs::file_type::regular) return true;
  if (ec) {
    std::fprintf(stderr, "günlük kapalı: %s: %s\n", utf8_yol(yol).c_str(), ec.message().c_str());
    return false;
  }
  fs::path kenar = yol;
  kenar += ".duz-degil-" + std::to_string(simdi_ms());
  fs::rename(yol, kenar, ec);
  if (ec) {
    std::fprintf(stderr, "günlük kapalı: %s düz dosya değil ve kenara alınamadı: %s\n",
                 utf8_yol(yol).c_str(), ec.message().c_str());
    return false;
  }
  std::fprintf(stderr, "günlük düz dosya değildi, kenara alındı: %s\n", utf8_yol(kenar).c_str());
  return true;
}

// SQLite would open a folder or a FIFO under the database's name and fail
// later with no useful reason (or wait on the FIFO); a link to a regular
// file is followed as before.
Sonuc<void> veritabani_dosyasi_uygun(const fs::path& yol) {
  std::error_code ec;
  const fs::file_type tur = fs::status(yol, ec).type();
  if (tur == fs::file_type::not_found || tur == fs::file_type::regular) return {};
  if (ec) return hata(Hata::Tur::Veritabani, utf8_yol(yol) + ": " + ec.message());
  return hata(Hata::Tur::Veritabani, utf8_yol(yol) + ": düz dosya değil");
}

}  // namespace

Sonuc<std::shared_ptr<Uygulama>> kurulum(kabuk::Kabuk& kabuk, const std::string& surum,
                                         KurulumSecenekleri secenekler) {
  // 1. The data folder.
  auto klasor = kabuk.veri_klasoru();
  if (!klasor) return hata(Hata::Tur::GirisCikis, "veri klasörü bulunamadı");
  std::error_code ec;
  std::filesystem::create_directories(*klasor, ec);
  if (ec || !std::filesystem::is_directory(*klasor)) {
    return hata(Hata::Tur::GirisCikis,
                "veri klasörü oluşturulamadı: " + (ec ? ec.message() : utf8_yol(*klasor)));
  }

  // The folder is for this user alone. A failure here ends nothing: the
  // log line below tells of it.
  const auto klasor_ozel = klasoru_ozel_yap(*klasor);

  // 2. The log path; from here on gunluk_yaz writes.
  if (gunlugu_hazirla(*klasor / "velmora.log")) gunluk_yolunu_sabitle(*klasor / "velmora.log");
  if (!klasor_ozel) {
    gunluk_yaz("veri klasörü kullanıcıya özel yapılamadı: " + klasor_ozel.hata().mesaj);
  }

  // 3. The database with its schema. Files that an earlier version made with
  // the default mode become owner-only; the database file is made before
  // SQLite opens it, because SQLite gives its -wal and -shm files the mode
  // of the database file.
  if (auto s = veritabani_dosyasi_uygun(*klasor / "velmora.db"); !s) {
    return hata(Hata::Tur::Veritabani, "veritabanı açılamadı: " + s.hata().mesaj);
  }
  for (const char* ad : {"velmora.log", "velmora.db-wal", "velmora.db-shm", "velmora.db"}) {
    if (auto s = dosyayi_ozel_yap(*klasor / ad, ad == std::string_view("velmora.db")); !s) {
      gunluk_yaz("dosya kullanıcıya özel yapılamadı: " + s.hata().mesaj);
    }
  }
  auto vt = Veritabani::ac(*klasor / "velmora.db");
  if (!vt) return hata(Hata::Tur::Veritabani, "veritabanı açılamadı: " + vt.hata().mesaj);

  // 4. The server.
  const char* ortam = std::getenv("VELMORA_SUNUCU");
  auto uyg = std::make_shared<Uygulama>();
  uyg->sunucu = sunucu_sec(ortam ? std::optional<std::string_view>(ortam) : std::nullopt);
  uyg->surum = surum;
  uyg->veritabani = std::move(vt).deger();

  // 5. The serial reader's handle: each scan goes into every open window.
  // The shell outlives every reader thread (it lives as long as the process).
  uyg->okuyucu = SeriOkuyucu::olustur(
      [&kabuk](std::string tarama) { kabuk.betik_hepsinde(barkod_betigi(tarama)); });

  // 6. The reader runs only from stored settings that read and validate;
  // anything else leaves it off without a word.
  if (auto metin = ayar_oku(*uyg->veritabani, "seri")) {
    if (auto ayar = seri_ayar_oku(*metin); ayar && dogrula(*ayar)) uyg->okuyucu->baslat(*ayar);
  }

  // 7. The sealed session; any failure starts signed out, silently.
  if (auto oturum = oturum_geri_yukle(*uyg->veritabani)) {
    KilitTut k(uyg->oturum_mu);
    uyg->oturum = std::move(*oturum);
  }

  // 8. The async runtime, then the HTTP client, which runs where the scheme
  // requests do: on the shell's main loop when it offers one, else on the
  // runtime's. Without the client nothing can work: start-up fails here.
  uyg->calisma = Calisma::olustur(Calisma::PROGRAM_ISCISI);
  uyg->istek_dongusu = kabuk.dongu();
  HttpAyarlari ayarlar;
  ayarlar.sunucu = uyg->sunucu;
  ayarlar.kullanici_ajani = "VelmoraMasaustu/" + surum;
  auto istemci = uyg->istek_dongusu
                     ? HttpIstemci::olustur(uyg->istek_dongusu, std::move(ayarlar))
                     : HttpIstemci::olustur(uyg->calisma->baglam(), std::move(ayarlar));
  if (!istemci) return hata(Hata::Tur::Ag, "ağ istemcisi kurulamadı: " + istemci.hata().mesaj);
  uyg->istemci = std::move(istemci).deger();
  uyg->guncelleyici = std::move(secenekler.guncelleyici);
  // Before any window: every document reads navigator.onLine from the program.
  uyg->sayfalar = std::make_shared<SayfaKanali>(kabuk, uyg->cevrimici.load());
  // Request tasks read it from the first request on; its task starts last.
  uyg->kuyruk = std::make_shared<KuyrukGonderici>(uyg->calisma->baglam(), KuyrukAyari{});

  // 9. In the scheme handler's slot before any window exists, so no request
  // can miss it.
  if (secenekler.yuva) secenekler.yuva->koy(uyg);

  // 10. The main window.
  if (auto p = ana_pencereyi_ac(kabuk, surum, secenekler.tam_ekran); !p) {
    return hata(Hata::Tur::Kabuk, "ana pencere açılamadı: " + p.hata().mesaj);
  }

  // 11. The periodic update check, for the life of the process.
  uyg->calisma->baslat(periyodik_denetim(guncelleme_kaynagi(uyg), gercek_saat()));
  // 12. The outbox's replay; its first pass sends what waits from before.
  kuyrugu_baslat(uyg);
  return uyg;
}

int giris(kabuk::Kabuk& kabuk, bool tam_ekran, std::shared_ptr<UygulamaYuvasi> yuva) {
  const std::string surum = SURUM;
  kabuk.sema_kaydet("velmora", sema_isleyicisi(yuva));
  const std::shared_ptr<UygulamaYuvasi> son_yuva = yuva;

  const Urun urun = urun_buyuk_yiginda_olustur();
  // The updater component, configured from the product record; start-up
  // hands it to the application state.
  KurulumSecenekleri secenekler;
  secenekler.tam_ekran = tam_ekran;
  GuncelleyiciBileseni::Secenekler guncelleyici;
  guncelleyici.ayar = urun.guncelleyici;
  secenekler.guncelleyici = std::make_shared<GuncelleyiciBileseni>(std::move(guncelleyici));
  secenekler.yuva = std::move(yuva);
  // A failed start-up ends the loop; calistir() then returns non-zero and
  // the process ends.
  kabuk.baslangic_kaydet([&kabuk, surum, secenekler = std::move(secenekler)]() -> Sonuc<void> {
    auto s = kurulum(kabuk, surum, secenekler);
    if (!s) {
      std::fprintf(stderr, "Velmora başlatılamadı: %s\n", s.hata().mesaj.c_str());
      return s.hata();
    }
    return {};
  });
  if (auto s = kabuk.hazirla(urun); !s) {
    std::fprintf(stderr, "Velmora başlatılamadı: %s\n", s.hata().mesaj.c_str());
    return 1;
  }
  const int kod = kabuk.calistir();
  // The process ends right after this, without waiting for anything: the
  // writes still queued go to the disk first, unless it is stuck.
  if (auto uyg = son_yuva->al(); uyg && uyg->calisma) {
    if (!uyg->calisma->sirayi_bitir(std::chrono::seconds(5))) {
      gunluk_yaz("kapanırken bekleyen yazmalar bitmedi");
    }
  }
  return kod;
}

}  // namespace velmora
