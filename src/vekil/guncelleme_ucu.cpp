/*
 * Answers the update endpoints and supplies the update rules with their context. A request is
 * tried as an install, then as a check, and whatever is left gets the status; a check is answered
 * with the status read after it ended.
 */
#include "vekil/guncelleme_ucu.h"

#include <nlohmann/json.hpp>

#include "vekil/json_yanit.h"
#include "vekil/yonlendirici.h"

namespace velmora {
namespace {

constexpr std::string_view KUR = "/__masaustu/guncelleme/kur";
constexpr std::string_view DENETLE = "/__masaustu/guncelleme/denetle";

Yanit durum_yaniti(const GuncellemeDurumu& d) {
  return json_yanit(200, nlohmann::json{{"hata", secimli(d.hata)},
                                        {"kuruluyor", d.kuruluyor},
                                        {"magaza", d.magaza},
                                        {"mevcut", d.mevcut},
                                        {"notlar", secimli(d.notlar)},
                                        {"yeni", secimli(d.yeni)}});
}

}  // namespace

GuncellemeBaglami guncelleme_baglami(const Uygulama& uyg) {
  return GuncellemeBaglami{uyg.guncelleyici, uyg.surum, uyg.calisma};
}

GuncellemeKaynagi guncelleme_kaynagi(std::weak_ptr<Uygulama> uyg) {
  return [uyg = std::move(uyg)]() -> std::optional<GuncellemeBaglami> {
    // The strong pointer lives only for this call, so the periodic check does not keep the
    // application alive between runs; nullopt says that it is gone.
    auto guclu = uyg.lock();
    if (!guclu) return std::nullopt;
    return guncelleme_baglami(*guclu);
  };
}

asio::awaitable<Yanit> guncelleme_ucu(Uygulama& uyg, const Istek& istek) {
  const std::string_view yol = uri_yolu(istek.uri);
  // The version is read for every update request, before the method.
  const std::string mevcut = uyg.surum;
  const bool post = istek.yontem == "POST";
  if (post && yol == KUR) {
    switch (kur(guncelleme_baglami(uyg), mevcut)) {
      case KurSonucu::ZatenKuruluyor:
        co_return hata_yaniti(409, "Güncelleme zaten kuruluyor.");
      case KurSonucu::BekleyenYok:
        co_return hata_yaniti(404, "Kurulacak güncelleme yok.");
      case KurSonucu::Basladi:
        // 202 because the install has only begun; `kuruluyor` in the status answer is where a page
        // can follow it.
        co_return json_yanit(202, nlohmann::json{{"ok", true}});
    }
  }
  // substr clamps its length, so a path shorter than DENETLE simply compares unequal.
  if (post && yol.substr(0, DENETLE.size()) == DENETLE) {
    GuncellemeBaglami b = guncelleme_baglami(uyg);
    co_await denetle(std::move(b));
  }
  co_return durum_yaniti(durum_al(mevcut));
}

}  // namespace velmora
