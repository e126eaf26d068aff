#include "vekil/sayfa_kanali.h"

#include <nlohmann/json.hpp>

namespace velmora {

extern const unsigned char GOMULU_BAGLANTI_BETIGI[];

std::string baglanti_belge_betigi(bool cevrimici) {
  // The embedded file is one function expression (baglanti_betigi.js).
  return reinterpret_cast<const char*>(GOMULU_BAGLANTI_BETIGI) + std::string("(") +
         (cevrimici ? "true" : "false") + ");";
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
  KilitTut k(mu_);
  const bool simdi = bayrak.load();
  if (simdi == son_) return;
  son_ = simdi;
  // New documents first, so none loads with the old value after the open
  // ones have heard of the new one.
  kabuk_.belge_betigi(baglanti_belge_betigi(simdi));
  kabuk_.betik_hepsinde(baglanti_betigi(simdi));
}

}  // namespace velmora
