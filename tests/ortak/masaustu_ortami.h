#pragma once
// The application state the desktop endpoints need, in a temp folder: the
// database, the runtime, a serial reader handle and the log. Requests go
// through the router's local routes, as the scheme handler sends them.
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <future>
#include <optional>

#include "depo/veritabani.h"
#include "ortak/gecici_klasor.h"
#include "ortak/gunluk_okuyucu.h"
#include "seri/seri_okuyucu.h"
#include "temel/calisma.h"
#include "temel/gunluk.h"
#include "vekil/uygulama.h"
#include "vekil/yonlendirici.h"

namespace velmora::test {

class MasaustuOrtami {
 public:
  MasaustuOrtami() {
    gunluk_sifirla_test();
    gunluk_yolunu_sabitle(klasor_.yol() / "velmora.log");
    auto vt = Veritabani::ac(klasor_.yol() / "velmora.db");
    if (!vt) throw std::runtime_error(vt.hata().mesaj);
    uyg_ = std::make_shared<Uygulama>();
    uyg_->surum = "0.5.0";
    uyg_->veritabani = std::move(vt).deger();
    uyg_->okuyucu = SeriOkuyucu::olustur([](std::string) {});
    uyg_->calisma = Calisma::olustur(Calisma::PROGRAM_ISCISI, 2);
  }
  ~MasaustuOrtami() {
    uyg_->okuyucu->baslat({"", 9600});
    uyg_->calisma->durdur();
    gunluk_sifirla_test();
  }
  MasaustuOrtami(const MasaustuOrtami&) = delete;
  MasaustuOrtami& operator=(const MasaustuOrtami&) = delete;

  Uygulama& uyg() { return *uyg_; }
  const std::filesystem::path& klasor() const { return klasor_.yol(); }

  // The local route's answer, or nothing when the request is no local route.
  std::optional<Yanit> rota(std::string yontem, const std::string& yol_, std::string govde = {}) {
    return rota_baslat(std::move(yontem), yol_, std::move(govde)).get();
  }
  // rota without waiting: the task is handed to the loop, after those
  // handed in before it.
  std::future<std::optional<Yanit>> rota_baslat(std::string yontem, const std::string& yol_,
                                                std::string govde = {}) {
    Istek istek{std::move(yontem), "velmora://localhost" + yol_, {}, std::move(govde)};
    return asio::co_spawn(uyg_->calisma->baglam(), gorev(uyg_, std::move(istek)), asio::use_future);
  }

  std::vector<std::string> gunluk() { return gunluk_satirlari(klasor_.yol() / "velmora.log"); }

 private:
  // Parameters, not lambda captures: the coroutine frame owns them.
  static asio::awaitable<std::optional<Yanit>> gorev(std::shared_ptr<Uygulama> uyg, Istek istek) {
    co_return co_await yerel_rota(*uyg, istek, yol(istek.uri));
  }

  GeciciKlasor klasor_;
  std::shared_ptr<Uygulama> uyg_;
};

}  // namespace velmora::test
