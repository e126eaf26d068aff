/*
 * Connects the configured component with the blocking work of one update. The component fills in
 * default actions, checks the configuration and hands out a Guncelleyici holding its own copies.
 * That object asks the feed addresses in turn, and for an installation downloads, verifies the
 * signature, compares the signed version and only then starts the installer and ends the process.
 */
#include "guncelleme/guncelleyici.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "guncelleme/http_al.h"
#include "guncelleme/imza_surumu.h"

namespace velmora {
namespace {

constexpr std::chrono::seconds BESLEME_SURESI{120};

bool basarili(long durum) {
  return durum >= 200 && durum < 300;
}

void sureci_bitir(int kod) {
  // _Exit runs no destructors or exit handlers and need not write out buffered output, so the
  // streams are flushed first.
  std::fflush(nullptr);
  std::_Exit(kod);
}

}  // namespace

// Empty functions get their defaults here, so the updaters made later can call them without a
// test.
GuncelleyiciBileseni::GuncelleyiciBileseni(Secenekler secenekler) : s_(std::move(secenekler)) {
  if (!s_.disarida_ac) s_.disarida_ac = varsayilan_isleyiciyle_ac;
  if (!s_.cikis) s_.cikis = sureci_bitir;
  if (!s_.yeniden_baslat) {
    s_.yeniden_baslat = [] {
      // Ending is what matters; a copy that fails to start is started by the user.
      (void)yeni_kopya_baslat();
      sureci_bitir(0);
    };
  }
}

Sonuc<Guncelleyici> GuncelleyiciBileseni::guncelleyici_al(const std::string& mevcut) const {
  if (s_.ayar.uc_noktalar.empty()) {
    // A bad configuration fails here, before any network request is made.
    return hata(Hata::Tur::Gecersiz, "no update endpoint is configured");
  }
  DENE_ATA(anahtar, acik_anahtar_coz(s_.ayar.acik_anahtar));
  auto surum = surum_coz(mevcut);
  if (!surum) {
    return hata(Hata::Tur::Gecersiz, "the running version is not a semantic version: " + mevcut);
  }
  Guncelleyici g;
  g.uc_noktalar_ = s_.ayar.uc_noktalar;
  g.anahtar_ = std::move(anahtar);
  g.mevcut_metin_ = mevcut;
  g.mevcut_ = std::move(*surum);
  g.platform_ = s_.platform ? *s_.platform : platform_kimligi();
  g.araclar_ = KurulumAraclari{s_.ayar.kurulum_kipi, s_.disarida_ac};
  g.cikis_ = s_.cikis;
  g.yeniden_baslat_ = s_.yeniden_baslat;
  g.ca_dosyasi_ = s_.ca_dosyasi;
  g.indirme_ = s_.indirme;
  return g;
}

Sonuc<std::optional<Guncelleme>> Guncelleyici::sorgula() const {
  // The addresses are tried in order; the first that answers decides.
  Hata son{Hata::Tur::Ag, "no update endpoint is configured"};
  for (const auto& sablon : uc_noktalar_) {
    const std::string adres = besleme_adresi(sablon, mevcut_metin_, platform_);
    auto cevap = http_al({adres, "application/json", AZAMI_BESLEME, BESLEME_SURESI, ca_dosyasi_});
    if (!cevap) {
      son = cevap.hata();
      continue;
    }
    const long durum = cevap.deger().durum;
    // No content means no update: this counts as an answer, so the remaining addresses are not
    // asked.
    if (durum == 204) return std::optional<Guncelleme>();
    if (!basarili(durum)) {
      son = hata(Hata::Tur::Ag, "the update feed answered with status: " + std::to_string(durum));
      continue;
    }
    auto sonuc = besleme_cevabini_oku(cevap.deger().govde, mevcut_, platform_);
    // A readable answer without a newer version also ends the search. Only an error moves on to
    // the next address, and if all fail the caller sees the last one.
    if (sonuc) return sonuc;
    son = sonuc.hata();
  }
  return son;
}

Sonuc<void> Guncelleyici::indir_ve_kur(const Guncelleme& guncelleme) const {
  // The zero switches off the fixed total time, since a fair limit depends on the installer's
  // size; the stall and minimum speed limits set below take its place.
  HttpAlIstegi istek{guncelleme.adres, "application/octet-stream", AZAMI_YUKLEYICI,
                     std::chrono::seconds{0}, ca_dosyasi_};
  istek.durgunluk = indirme_.durgunluk;
  istek.asgari_hiz = indirme_.asgari_hiz;
  istek.taban_sure = indirme_.taban;
  istek.gecici_dosyaya = true;
  DENE_ATA(cevap, http_al(istek));
  if (!basarili(cevap.durum)) {
    return hata(Hata::Tur::Ag,
                "Download request failed with status: " + std::to_string(cevap.durum));
  }
  // Nothing is written anywhere before the signature holds.
  DENE_ATA(yorum, imza_dogrula(anahtar_, guncelleme.imza, cevap.govde));
  // A validly signed older installer must not pass for the announced version.
  if (!imza_surume_uyar(yorum, guncelleme.surum)) {
    return hata(Hata::Tur::Gecersiz, IMZA_SURUMU_UYMUYOR_MESAJI);
  }
  DENE(yukleyiciyi_baslat(cevap.govde, platform_, araclar_));
  // Reached only once the installer has started; a failure before this returns and leaves the
  // process running.
  cikis_(0);
  return {};
}

void Guncelleyici::yeniden_baslat() const {
  yeniden_baslat_();
}

}  // namespace velmora
