#include "vekil/guncelleme_ucu.h"

#include <nlohmann/json.hpp>

#include "guncelleme/guncelleme.h"
#include "vekil/json_yanit.h"
#include "vekil/yonlendirici.h"

namespace velmora {
namespace {

constexpr std::string_view KUR = "/__masaustu/guncelleme/kur";
constexpr std::string_view DENETLE = "/__masaustu/guncelleme/denetle";

nlohmann::json bos_ya_da(const std::optional<std::string>& s) {
  return s ? nlohmann::json(*s) : nlohmann::json(nullptr);
}

Yanit durum_yaniti(const GuncellemeDurumu& d) {
  return json_yanit(200, nlohmann::json{{"hata", bos_ya_da(d.hata)},
                                        {"kuruluyor", d.kuruluyor},
                                        {"magaza", d.magaza},
                                        {"mevcut", d.mevcut},
                                        {"notlar", bos_ya_da(d.notlar)},
                                        {"yeni", bos_ya_da(d.yeni)}});
}

}  // namespace

asio::awaitable<Yanit> guncelleme_ucu(std::shared_ptr<Uygulama> uyg, const Istek& istek) {
  const std::string_view yol = uri_yolu(istek.uri);
  // The version is read for every update request, before the method.
  const std::string mevcut = uyg->surum;
  const bool post = istek.yontem == "POST";
  if (post && yol == KUR) {
    switch (kur(uyg, mevcut)) {
      case KurSonucu::ZatenKuruluyor:
        co_return hata_yaniti(409, "Güncelleme zaten kuruluyor.");
      case KurSonucu::BekleyenYok:
        co_return hata_yaniti(404, "Kurulacak güncelleme yok.");
      case KurSonucu::Basladi:
        co_return json_yanit(202, nlohmann::json{{"ok", true}});
    }
  }
  if (post && yol.substr(0, DENETLE.size()) == DENETLE) co_await denetle(uyg);
  co_return durum_yaniti(durum_al(mevcut));
}

}  // namespace velmora
