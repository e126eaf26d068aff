#include "vekil/sayfa_kanali.h"

#include <nlohmann/json.hpp>

namespace velmora {

std::string baglanti_belge_betigi(bool cevrimici) {
  // The capture listener on window runs before the page's own listeners, so
  // stopping the event there hides it from the page. Ours pass while
  // `bizden` is set.
  return std::string(R"JS((() => {
  'use strict';
  if (location.protocol !== 'velmora:' || window.__velmoraBaglanti) return;
  let cevrimici = )JS") +
         (cevrimici ? "true" : "false") + R"JS(;
  let bizden = false;
  Object.defineProperty(Navigator.prototype, 'onLine', {
    configurable: true, enumerable: true, get() { return cevrimici; },
  });
  for (const ad of ['online', 'offline']) {
    window.addEventListener(ad, (e) => { if (!bizden) e.stopImmediatePropagation(); }, true);
  }
  Object.defineProperty(window, '__velmoraBaglanti', {value: (v) => {
    v = v === true;
    if (v === cevrimici) return;
    cevrimici = v;
    bizden = true;
    try { window.dispatchEvent(new Event(v ? 'online' : 'offline')); } finally { bizden = false; }
    window.dispatchEvent(new CustomEvent('velmora-baglanti', {detail: {cevrimici: v}}));
  }});
})();)JS";
}

std::string baglanti_betigi(bool cevrimici) {
  return std::string("window.__velmoraBaglanti && window.__velmoraBaglanti(") +
         (cevrimici ? "true" : "false") + ")";
}

std::string kuyruk_betigi(std::string_view kimlik, std::string_view durum, std::int64_t bekleyen) {
  // Ids and states are ASCII of the program's own; JSON keeps them literal.
  const nlohmann::json ayrinti = {
      {"bekleyen", bekleyen}, {"durum", std::string(durum)}, {"id", std::string(kimlik)}};
  return "window.dispatchEvent(new CustomEvent('velmora-kuyruk',{detail:" +
         ayrinti.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}))";
}

SayfaKanali::SayfaKanali(kabuk::Kabuk& kabuk, bool cevrimici) : kabuk_(kabuk), son_(cevrimici) {
  kabuk_.belge_betigi(baglanti_belge_betigi(cevrimici));
}

void SayfaKanali::kuyruk_olayi(std::string_view kimlik, std::string_view durum,
                               std::int64_t bekleyen) {
  kabuk_.betik_hepsinde(kuyruk_betigi(kimlik, durum, bekleyen));
}

void SayfaKanali::baglanti_degisti(const std::atomic<bool>& bayrak) {
  // The flag is read under the lock: whichever writer comes last tells the
  // pages the final value.
  std::lock_guard<std::mutex> k(mu_);
  const bool simdi = bayrak.load();
  if (simdi == son_) return;
  son_ = simdi;
  // New documents first, so none loads with the old value after the open
  // ones have heard of the new one.
  kabuk_.belge_betigi(baglanti_belge_betigi(simdi));
  kabuk_.betik_hepsinde(baglanti_betigi(simdi));
}

}  // namespace velmora
