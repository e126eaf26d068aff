/*
 * Answers the update requests of the page. The URI is cut down to its path; a path outside the
 * prefix gives nothing, so that the router takes over. A POST to the install path maps the result
 * of kur to a status code, a POST to the check path waits for the check, and whatever remains is
 * answered with the current status.
 */
#include "guncelleme/guncelleme_ucu.h"

#include <nlohmann/json.hpp>

#include "guncelleme/guncelleme.h"
#include "vekil/json_yanit.h"

namespace velmora {
namespace {

constexpr std::string_view ONEK = "/__masaustu/guncelleme";
constexpr std::string_view KUR = "/__masaustu/guncelleme/kur";
constexpr std::string_view DENETLE = "/__masaustu/guncelleme/denetle";

// An absent text becomes null, so the page finds the key in every status answer.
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

std::string_view uri_yolu(std::string_view uri) {
  // After "scheme://authority" comes the path; without a scheme the whole
  // text is taken as path and query.
  if (const auto s = uri.find("://"); s != std::string_view::npos) {
    uri.remove_prefix(s + 3);
    const auto bolu = uri.find_first_of("/?#");
    if (bolu == std::string_view::npos || uri[bolu] != '/') return {};
    uri.remove_prefix(bolu);
  }
  // Without a query or fragment the search gives npos and the whole rest is the path. The view
  // refers into the caller's text.
  return uri.substr(0, uri.find_first_of("?#"));
}

asio::awaitable<std::optional<Yanit>> guncelleme_ucu(std::shared_ptr<Uygulama> uyg,
                                                     const Istek& istek) {
  const std::string_view yol = uri_yolu(istek.uri);
  if (yol.size() < ONEK.size() || yol.substr(0, ONEK.size()) != ONEK) co_return std::nullopt;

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
  // The status is read after the check has ended, so the answer shows its result. A failed check
  // is only logged and still answers 200 with the status as it stands.
  if (post && yol.substr(0, DENETLE.size()) == DENETLE) co_await denetle(uyg);
  co_return durum_yaniti(durum_al(mevcut));
}

}  // namespace velmora
