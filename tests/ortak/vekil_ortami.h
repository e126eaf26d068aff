#pragma once
// A proxy of its own for one test: temp data folder with database and log,
// a private sealing key, the HTTP client pointed at `sunucu`, the async
// runtime, and the headless shell with the scheme handler registered.
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "depo/onbellek.h"
#include "depo/veritabani.h"
#include "kabuk/bos_kabuk.h"
#include "ortak/gecici_klasor.h"
#include "ortak/gunluk_okuyucu.h"
#include "ortak/muhur_ortami.h"
#include "temel/calisma.h"
#include "temel/gunluk.h"
#include "vekil/cevrimdisi.h"
#include "vekil/istemci.h"
#include "vekil/sema_isleyici.h"
#include "vekil/uygulama.h"

namespace velmora::test {

// Returns once every job handed to the runtime's ordered writes before the
// call has run (session rows, stored answers): what a test reads from the
// database then is what those writes left.
inline void sirayi_bekle(Calisma& calisma) {
  auto bos = [] { return true; };
  asio::co_spawn(calisma.baglam(), calisma.sirayla_bekle(std::move(bos)), asio::use_future).get();
}

class VekilOrtami {
 public:
  // With `dongu`, requests and the client run there, as on a shell's loop.
  explicit VekilOrtami(std::string sunucu, std::optional<std::string> ca = std::nullopt,
                       HttpAyarlari ayarlar = {}, std::shared_ptr<Dongu> dongu = nullptr)
      : muhur_(klasor_.yol()) {
    gunluk_sifirla_test();
    gunluk_yolunu_sabitle(klasor_.yol() / "velmora.log");
    auto vt = Veritabani::ac(klasor_.yol() / "velmora.db");
    if (!vt) throw std::runtime_error(vt.hata().mesaj);
    ayarlar.sunucu = sunucu;
    ayarlar.kullanici_ajani = "VelmoraMasaustu/0.5.0";
    ayarlar.ca_dosyasi = std::move(ca);
    auto calisma = Calisma::olustur(Calisma::PROGRAM_ISCISI, 2);
    auto ist = dongu ? HttpIstemci::olustur(dongu, std::move(ayarlar))
                     : HttpIstemci::olustur(calisma->baglam(), std::move(ayarlar));
    if (!ist) throw std::runtime_error(ist.hata().mesaj);

    uyg_ = std::make_shared<Uygulama>();
    uyg_->sunucu = std::move(sunucu);
    uyg_->surum = "0.5.0";
    uyg_->veritabani = std::move(vt).deger();
    uyg_->istemci = std::move(ist).deger();
    uyg_->calisma = std::move(calisma);
    uyg_->istek_dongusu = std::move(dongu);
    auto yuva = std::make_shared<UygulamaYuvasi>();
    yuva->koy(uyg_);
    kabuk_.sema_kaydet("velmora", sema_isleyicisi(std::move(yuva)));
  }
  ~VekilOrtami() {
    uyg_->calisma->durdur();
    gunluk_sifirla_test();
  }

  Uygulama& uyg() { return *uyg_; }
  std::shared_ptr<Uygulama> paylasilan() { return uyg_; }
  Veritabani& vt() { return *uyg_->veritabani; }
  MuhurOrtami& muhur() { return muhur_; }
  kabuk::BosKabuk& kabuk() { return kabuk_; }
  const std::filesystem::path& klasor() const { return klasor_.yol(); }

  // Bounded: an answer that never comes fails the test with its address,
  // where an endless wait would only end at the runner's limit and say nothing.
  Yanit iste(Istek istek) {
    const std::string uri = istek.uri;
    auto gelecek = kabuk_.istek("velmora", std::move(istek));
    if (gelecek.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
      throw std::runtime_error("120 s içinde yanıt gelmedi: " + uri);
    }
    return gelecek.get();
  }
  Yanit get(const std::string& yol, std::vector<Baslik> basliklar = {}) {
    return iste(Istek{"GET", "velmora://localhost" + yol, std::move(basliklar), {}});
  }
  // A page navigation as the web view sends it.
  Yanit sayfa(const std::string& yol) {
    return get(yol,
               {{"accept", "text/html,application/xhtml+xml,*/*"}, {"sec-fetch-dest", "document"}});
  }

  // The stored entry as a request would find it: after every write handed
  // over before (answers are stored on the blocking pool, in order).
  std::optional<OnbellekKaydi> onbellekte(const std::string& yol) {
    return asio::co_spawn(uyg_->calisma->baglam(), onbellekten_al(*uyg_, yol), asio::use_future)
        .get();
  }

  void sirayi_bekle() { test::sirayi_bekle(*uyg_->calisma); }

  std::vector<std::string> gunluk() { return gunluk_satirlari(klasor_.yol() / "velmora.log"); }

  std::optional<std::string> oturum() {
    KilitTut k(uyg_->oturum_mu);
    return uyg_->oturum;
  }

 private:
  GeciciKlasor klasor_;
  MuhurOrtami muhur_;
  kabuk::BosKabuk kabuk_;
  std::shared_ptr<Uygulama> uyg_;
};

inline std::optional<std::string> baslik_degeri(const std::vector<Baslik>& basliklar,
                                                const std::string& ad) {
  for (const auto& [a, d] : basliklar) {
    if (a == ad) return d;
  }
  return std::nullopt;
}

inline std::optional<std::string> baslik_degeri(const Yanit& y, const std::string& ad) {
  return baslik_degeri(y.basliklar, ad);
}

inline std::vector<std::string> baslik_degerleri(const Yanit& y, const std::string& ad) {
  std::vector<std::string> v;
  for (const auto& [a, d] : y.basliklar) {
    if (a == ad) v.push_back(d);
  }
  return v;
}

}  // namespace velmora::test
