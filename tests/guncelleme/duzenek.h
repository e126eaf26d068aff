#pragma once
// The update tests' fixture: a loopback feed and download server, a fresh
// minisign key pair that the updater is configured with, an application
// handle on its own runtime, and seams that record instead of ending or
// restarting the test process.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "guncelleme/guncelleme.h"
#include "guncelleme/guncelleyici.h"
#include "guncelleme/imzaci.h"
#include "ortak/gecici_klasor.h"
#include "ortak/gunluk_okuyucu.h"
#include "ortak/ortam_degiskeni.h"
#include "ortak/yerel_http.h"
#include "temel/calisma.h"
#include "temel/gunluk.h"
#include "vekil/guncelleme_ucu.h"

namespace velmora::test {

inline constexpr const char* BESLEME_YOLU = "/api/indir/guncelleme";
// A new version the tests offer.
inline const std::string YENI = "#!/bin/sh\necho yeni\n";
// The status's "hata" after a failed installation, as the pages show it.
inline const std::string KURULAMADI =
    "Güncelleme kurulamadı; internet bağlantısını kontrol edip yeniden deneyin.";

class GuncellemeDuzenegi : public ::testing::Test {
 protected:
  void SetUp() override {
    guncelleme_sifirla_test();
    gunluk_sifirla_test();
    gunluk_yolunu_sabitle(klasor_.yol() / "velmora.log");
    for (const char* ad : {"SNAP", "APPIMAGE", "http_proxy", "https_proxy", "HTTP_PROXY",
                           "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      ortam_sil(ad);
    }
    calisma_ = Calisma::olustur(2, 2);
    uyg_ = std::make_shared<Uygulama>();
    uyg_->surum = "0.5.0";
    uyg_->calisma = calisma_;
    bileseni_kur(imzaci_.acik_anahtar());
  }

  void TearDown() override {
    kapiyi_ac();
    calisma_->durdur();
    guncelleme_sifirla_test();
    gunluk_sifirla_test();
  }

  void bileseni_kur(std::string anahtar, std::string uc_nokta = "",
                    std::optional<std::filesystem::path> ca = std::nullopt) {
    GuncelleyiciBileseni::Secenekler s;
    s.ayar.uc_noktalar = {uc_nokta.empty()
                              ? sunucu_.adres() + BESLEME_YOLU + "?surum={{current_version}}"
                              : uc_nokta};
    s.ayar.acik_anahtar = std::move(anahtar);
    s.ayar.kurulum_kipi = "passive";
    s.ca_dosyasi = std::move(ca);
    s.disarida_ac = [this](std::string a) -> Sonuc<void> {
      std::lock_guard<std::mutex> k(mu_);
      acilanlar_.push_back(std::move(a));
      return {};
    };
    s.cikis = [this](int kod) {
      std::lock_guard<std::mutex> k(mu_);
      cikislar_.push_back(kod);
    };
    s.yeniden_baslat = [this] {
      std::lock_guard<std::mutex> k(mu_);
      ++yeniden_;
    };
    s.platform = platform_;
    uyg_->guncelleyici = std::make_shared<GuncelleyiciBileseni>(std::move(s));
  }

  // The feed offers `surum` at /indir/<surum>, signed with the test's key.
  void sun(const std::string& surum, const std::string& icerik,
           std::optional<std::string> notlar = std::nullopt) {
    nlohmann::json j{{"version", surum},
                     {"url", sunucu_.adres() + "/indir/" + surum},
                     {"signature", imzaci_.imzala(icerik, "timestamp:1 file:velmora")}};
    if (notlar) j["notes"] = *notlar;
    std::lock_guard<std::mutex> k(mu_);
    besleme_ = GidenCevap{200, j.dump(), {{"content-type", "application/json"}}};
    dosyalar_["/indir/" + surum] = GidenCevap{200, icerik, {}};
  }

  void besleme_ayarla(GidenCevap c) {
    std::lock_guard<std::mutex> k(mu_);
    besleme_ = std::move(c);
  }

  void dosya_ayarla(const std::string& yol, GidenCevap c) {
    std::lock_guard<std::mutex> k(mu_);
    dosyalar_[yol] = std::move(c);
  }

  // Downloads wait until the gate opens.
  void kapiyi_kapat() {
    std::lock_guard<std::mutex> k(mu_);
    kapi_.emplace();
    kapi_bekleyen_ = kapi_->get_future().share();
  }
  void kapiyi_ac() {
    std::lock_guard<std::mutex> k(mu_);
    if (kapi_) kapi_->set_value();
    kapi_.reset();
  }

  template <class T>
  T calistir(asio::awaitable<T> a) {
    return asio::co_spawn(calisma_->baglam(), std::move(a), asio::use_future).get();
  }

  // An update endpoint request as the scheme task makes it.
  std::optional<Yanit> uc(const std::string& yontem, const std::string& yol) {
    return calistir(guncelleme_ucu(*uyg_, Istek{yontem, "velmora://localhost" + yol, {}, {}}));
  }

  nlohmann::json durum_json(const std::string& yontem = "GET",
                            const std::string& yol = "/__masaustu/guncelleme") {
    auto y = uc(yontem, yol);
    EXPECT_TRUE(y);
    if (!y) return {};
    EXPECT_EQ(y->durum, 200);
    return nlohmann::json::parse(y->govde);
  }

  static bool bekle_ki(const std::function<bool()>& kosul) {
    const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!kosul()) {
      if (std::chrono::steady_clock::now() > son) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // Waits until the installation task has ended one way or the other.
  bool kurulum_bitsin() {
    return bekle_ki([this] {
      std::lock_guard<std::mutex> k(mu_);
      return !cikislar_.empty() || !durum_al("0.5.0").kuruluyor;
    });
  }

  // Log messages without their time.
  std::vector<std::string> gunluk() { return gunluk_satirlari(klasor_.yol() / "velmora.log"); }

  std::vector<int> cikislar() {
    std::lock_guard<std::mutex> k(mu_);
    return cikislar_;
  }

  std::function<void()> besleme_kancasi_;  // runs on each feed request, before answering
  // How the next component counts this copy as installed (unset: as the
  // platform tells it; a test program is never installed from a package).
  std::optional<PlatformKimligi> platform_;

  GeciciKlasor klasor_;
  Imzaci imzaci_;
  std::shared_ptr<Calisma> calisma_;
  std::shared_ptr<Uygulama> uyg_;

  std::mutex mu_;
  GidenCevap besleme_{204, {}, {}};
  std::map<std::string, GidenCevap> dosyalar_;
  std::optional<std::promise<void>> kapi_;
  std::shared_future<void> kapi_bekleyen_;
  std::vector<std::string> acilanlar_;
  std::vector<int> cikislar_;
  int yeniden_ = 0;

  // Last, so that its threads end before the state they use.
  YerelHttp sunucu_{[this](const GelenIstek& i) { return cevapla(i); }};

 private:
  GidenCevap cevapla(const GelenIstek& istek) {
    const std::string yol = istek.hedef.substr(0, istek.hedef.find('?'));
    if (yol == BESLEME_YOLU) {
      if (besleme_kancasi_) besleme_kancasi_();
      std::lock_guard<std::mutex> k(mu_);
      return besleme_;
    }
    std::shared_future<void> kapi;
    {
      std::lock_guard<std::mutex> k(mu_);
      if (kapi_) kapi = kapi_bekleyen_;
    }
    if (kapi.valid()) kapi.wait();
    std::lock_guard<std::mutex> k(mu_);
    auto it = dosyalar_.find(yol);
    if (it == dosyalar_.end()) return GidenCevap{404, "yok", {}};
    return it->second;
  }
};

}  // namespace velmora::test
