#include "vekil/sema_isleyici.h"

#include <exception>
#include <optional>
#include <utility>

#include "temel/calisma.h"
#include "temel/dongu.h"
#include "vekil/duz_yanit.h"
#include "vekil/yonlendirici.h"

namespace velmora {

namespace {

// Holds the responder; an answer that was never given (the task died with
// the runtime) still goes out once, as a failure.
class YanitBekcisi {
 public:
  explicit YanitBekcisi(kabuk::Yanitlayici y) : yanitlayici_(std::move(y)) {}
  YanitBekcisi(YanitBekcisi&& o) noexcept : yanitlayici_(std::move(o.yanitlayici_)) {
    o.yanitlayici_ = nullptr;
  }
  YanitBekcisi(const YanitBekcisi&) = delete;
  YanitBekcisi& operator=(const YanitBekcisi&) = delete;
  YanitBekcisi& operator=(YanitBekcisi&&) = delete;
  ~YanitBekcisi() {
    if (yanitlayici_) ver(duz_yanit(503, "istek yarıda kaldı"));
  }

  void ver(Yanit y) noexcept {
    auto y_ = std::exchange(yanitlayici_, nullptr);
    if (!y_) return;
    try {
      y_(std::move(y));
    } catch (...) {
      // The shell's responder failing leaves nothing else to answer with.
    }
  }

 private:
  kabuk::Yanitlayici yanitlayici_;
};

asio::awaitable<void> istek_gorevi(std::shared_ptr<Uygulama> uyg, Istek istek, YanitBekcisi yanit) {
  std::optional<Yanit> sonuc;
  try {
    // Only velmora://localhost is answered: any other address could name
    // another host once forwarded.
    if (!sema_adresi_gecerli(istek.uri)) {
      sonuc = duz_yanit(400, "geçersiz adres");
    } else {
      sonuc = co_await yonlendir(*uyg, istek);
    }
  } catch (const std::exception& e) {
    sonuc = duz_yanit(500, std::string("iç hata: ") + e.what());
  } catch (...) {
    sonuc = duz_yanit(500, "iç hata");
  }
  yanit.ver(std::move(*sonuc));
}

}  // namespace

void istegi_baslat(std::shared_ptr<Uygulama> uyg, Istek istek, kabuk::Yanitlayici yanitlayici) {
  YanitBekcisi yanit(std::move(yanitlayici));
  // What needs no waiting is answered on this thread: a hand-off to a worker
  // and back costs more than the whole lookup.
  try {
    if (auto hemen = hemen_yonlendir(*uyg, istek)) {
      yanit.ver(std::move(*hemen));
      return;
    }
  } catch (...) {
    // The task below gives the request its answer.
  }
  try {
    if (auto dongu = uyg->istek_dongusu) {
      // On the shell's loop: the task runs on this thread, after this call.
      asio::co_spawn(dongu->yurutucu(),
                     istek_gorevi(std::move(uyg), std::move(istek), std::move(yanit)),
                     asio::detached);
    } else {
      auto calisma = uyg->calisma;
      calisma->baslat(istek_gorevi(std::move(uyg), std::move(istek), std::move(yanit)));
    }
  } catch (...) {
    // The task could not be started; its guard answers.
  }
}

kabuk::SemaIsleyici sema_isleyicisi(std::shared_ptr<UygulamaYuvasi> yuva) {
  return [yuva = std::move(yuva)](kabuk::SemaIstegi istek, kabuk::Yanitlayici yanitlayici) {
    auto uyg = yuva->al();
    if (!uyg || !uyg->calisma) {
      // Only possible before start-up put the state in the slot.
      yanitlayici(duz_yanit(503, "uygulama hazır değil"));
      return;
    }
    istegi_baslat(std::move(uyg), std::move(istek), std::move(yanitlayici));
  };
}

}  // namespace velmora
