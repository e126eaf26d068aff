#include "kabuk/bos_kabuk.h"

#include <mutex>

#include "temel/klasor.h"

namespace velmora::kabuk {

Sonuc<void> BosKabuk::hazirla(const Urun&) {
  hazirlandi_ = true;
  return {};
}

void BosKabuk::sema_kaydet(std::string sema, SemaIsleyici isleyici) {
  KilitTut k(mu_);
  isleyiciler_[std::move(sema)] = std::move(isleyici);
}

void BosKabuk::baslangic_kaydet(std::function<Sonuc<void>()> kanca) {
  KilitTut k(mu_);
  kanca_ = std::move(kanca);
}

Sonuc<void> BosKabuk::baslangici_calistir() {
  std::function<Sonuc<void>()> kanca;
  {
    KilitTut k(mu_);
    kanca = kanca_;
  }
  if (!kanca) return {};
  return kanca();
}

int BosKabuk::calistir() {
  if (!baslangici_calistir()) return 1;
  KilitTut k(mu_);
  while (!bitti_) cv_.bekle(mu_);
  return 0;
}

void BosKabuk::bitir() {
  KilitTut k(mu_);
  bitti_ = true;
  cv_.hepsini_uyandir();
}

Sonuc<Pencere> BosKabuk::pencere_olustur(PencereTanimi tanim) {
  KilitTut k(mu_);
  if (pencere_hatasi_) {
    std::string m = std::move(*pencere_hatasi_);
    pencere_hatasi_.reset();
    return hata(Hata::Tur::Kabuk, std::move(m));
  }
  Pencere p{tanim.etiket, nullptr};
  pencereler_.push_back(std::move(tanim));
  return p;
}

void BosKabuk::betik_hepsinde(std::string betik) {
  KilitTut k(mu_);
  betikler_.push_back(std::move(betik));
}

void BosKabuk::disarida_ac(std::string adres) {
  KilitTut k(mu_);
  disarida_.push_back(std::move(adres));
}

std::optional<std::filesystem::path> BosKabuk::veri_klasoru() { return velmora::veri_klasoru(); }

std::future<SemaYaniti> BosKabuk::istek(const std::string& sema, SemaIstegi istek) {
  auto soz = std::make_shared<std::promise<SemaYaniti>>();
  auto gelecek = soz->get_future();
  SemaIsleyici isleyici;
  {
    KilitTut k(mu_);
    auto it = isleyiciler_.find(sema);
    if (it != isleyiciler_.end()) isleyici = it->second;
  }
  if (!isleyici) {
    soz->set_value(SemaYaniti{404, {}, {}});
    return gelecek;
  }
  auto cevaplandi = std::make_shared<std::once_flag>();
  isleyici(std::move(istek), [soz, cevaplandi](SemaYaniti y) {
    std::call_once(*cevaplandi, [&] { soz->set_value(std::move(y)); });
  });
  return gelecek;
}

void BosKabuk::pencere_hatasi_ver(std::string mesaj) {
  KilitTut k(mu_);
  pencere_hatasi_ = std::move(mesaj);
}

std::vector<PencereTanimi> BosKabuk::pencereler() {
  KilitTut k(mu_);
  return pencereler_;
}

std::vector<std::string> BosKabuk::betikler() {
  KilitTut k(mu_);
  return betikler_;
}

std::vector<std::string> BosKabuk::disarida_acilanlar() {
  KilitTut k(mu_);
  return disarida_;
}

}  // namespace velmora::kabuk
