#include "vekil/sayfa_kanali.h"

#include <nlohmann/json.hpp>

#include "vekil/kuyruk_gonderici.h"
#include "vekil/uygulama.h"

namespace velmora {
namespace {

// JSON allows U+2028 and U+2029 raw in strings; older script engines end a
// line there. The escaped form is the same string to the page.
std::string satir_ayiricilarini_kac(std::string s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 3, "\xE2\x80\xA8") == 0) {
      r += "\\u2028";
      i += 2;
    } else if (s.compare(i, 3, "\xE2\x80\xA9") == 0) {
      r += "\\u2029";
      i += 2;
    } else {
      r.push_back(s[i]);
    }
  }
  return r;
}

// The one builder of every event script: `ad` is the program's own ASCII
// event name; the detail is JSON, with invalid UTF-8 replaced.
std::string olay_betigi(std::string_view ad, const nlohmann::json& ayrinti) {
  return "window.dispatchEvent(new CustomEvent('" + std::string(ad) + "',{detail:" +
         satir_ayiricilarini_kac(
             ayrinti.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) +
         "}))";
}

}  // namespace

std::string barkod_betigi(std::string_view tarama) {
  return olay_betigi("velmora-barkod", std::string(tarama));
}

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
  return olay_betigi("velmora-kuyruk", ayrinti);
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

void cevrimici_yaz(Uygulama& uyg, bool cevrimici, bool kuyrugu_uyandir) {
  const bool onceki = uyg.cevrimici.exchange(cevrimici);
  if (onceki == cevrimici) return;
  if (uyg.sayfalar) uyg.sayfalar->baglanti_degisti(uyg.cevrimici);
  if (cevrimici && kuyrugu_uyandir && uyg.kuyruk) uyg.kuyruk->uyan();
}

}  // namespace velmora
