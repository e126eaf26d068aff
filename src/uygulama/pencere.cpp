/*
 * Decides where an address may open and builds the main and the secondary windows. Both kinds get
 * the same two callbacks, which parse the address and then keep it inside, pass it to the desktop
 * or drop it. Windows opened from a secondary window therefore follow the same rules.
 */
#include "uygulama/pencere.h"

#include "temel/gunluk.h"
#include "temel/urun.h"

namespace velmora {

std::atomic<std::uint32_t> pencere_sayaci{1};

namespace {

// Both window kinds carry the same rules and user agent.
void kurallari_ver(kabuk::Kabuk& kabuk, const std::string& surum, kabuk::PencereTanimi& t) {
  t.kullanici_ajani = tarayici_kimligi(surum);
  // The callbacks outlive this call: they refer to the shell, which must exist as long as any
  // window, while the version is copied.
  t.gezinme_karari = [&kabuk](const std::string& adres) { return gezinme_karari(kabuk, adres); };
  t.yeni_pencere_karari = [&kabuk, surum](const std::string& adres,
                                          const kabuk::PencereOzellikleri& o) {
    return yeni_pencere_karari(kabuk, surum, adres, o);
  };
}

}  // namespace

std::string tarayici_kimligi(const std::string& surum) {
  return "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/130.0.0.0 Safari/537.36 Edg/130.0.0.0 VelmoraMasaustu/" +
         surum;
}

bool ic_adres_mi(const AdresParcalari& adres) {
  return adres.sema == "velmora" || adres.konak == "velmora.localhost";
}

bool dis_sema_mi(const std::string& sema) {
  return sema == "http" || sema == "https" || sema == "mailto" || sema == "tel";
}

bool gezinme_karari(kabuk::Kabuk& kabuk, const std::string& adres) {
  const auto a = adres_coz(adres);
  // An address that does not parse is refused outright and is not handed to the desktop either.
  if (!a) return false;
  if (ic_adres_mi(*a)) return true;
  if (dis_sema_mi(a->sema)) kabuk.disarida_ac(adres);
  return false;
}

std::optional<kabuk::Pencere> yeni_pencere_karari(kabuk::Kabuk& kabuk, const std::string& surum,
                                                  const std::string& adres,
                                                  const kabuk::PencereOzellikleri& ozellikler) {
  const auto a = adres_coz(adres);
  if (!a) return std::nullopt;
  if (!ic_adres_mi(*a)) {
    if (dis_sema_mi(a->sema)) kabuk.disarida_ac(adres);
    return std::nullopt;
  }

  // Spent only after the address is accepted, so refused addresses use up no number; the first
  // window becomes "pencere-1".
  const std::uint32_t n = pencere_sayaci.fetch_add(1);
  kabuk::PencereTanimi t;
  t.etiket = IKINCIL_PENCERE_ONEKI + std::to_string(n);
  t.adres = "about:blank";
  t.baslik = URUN_ADI;
  // Each size falls back on its own: a page that asks only for a width of 600 gets 600 by 760.
  t.genislik = ozellikler.genislik.value_or(480);
  t.yukseklik = ozellikler.yukseklik.value_or(760);
  t.x = ozellikler.x;
  t.y = ozellikler.y;
  t.acan = ozellikler.acan;
  kurallari_ver(kabuk, surum, t);

  auto p = kabuk.pencere_olustur(std::move(t));
  // To the caller a failed creation looks the same as a refusal; only the log tells them apart.
  if (!p) {
    gunluk_yaz("pencere açılamadı: " + p.hata().mesaj);
    return std::nullopt;
  }
  return std::move(p).deger();
}

Sonuc<void> ana_pencereyi_ac(kabuk::Kabuk& kabuk, const std::string& surum, bool tam_ekran) {
  kabuk::PencereTanimi t;
  t.etiket = "ana";
  t.adres = "velmora://localhost/dashboard";
  t.baslik = URUN_ADI;
  t.genislik = 1280;
  t.yukseklik = 820;
  t.en_az_genislik = 360;
  t.en_az_yukseklik = 560;
  t.tam_ekran = tam_ekran;
  kurallari_ver(kabuk, surum, t);
  DENE(kabuk.pencere_olustur(std::move(t)));
  return {};
}

}  // namespace velmora
