#include "vekil/kuyruk_ucu.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "depo/kuyruk.h"
#include "lib/calisma.h"
#include "lib/metin.h"
#include "vekil/json_yanit.h"
#include "vekil/kuyruk_gonderici.h"
#include "vekil/istek_yolu.h"

namespace velmora {

asio::awaitable<Yanit> kuyruk_ucu(Uygulama& uyg, const Istek&) {
  struct Okunan {
    std::optional<std::int64_t> bekleyen;
    std::vector<ReddedilenKayit> reddedilen;
  };
  Veritabani* vt = uyg.veritabani.get();
  auto is = [vt]() -> Okunan {
    try {
      return Okunan{bekleyen_sayisi(*vt), reddedilenler(*vt)};
    } catch (...) {
      return Okunan{};
    }
  };
  Okunan o;
  try {
    o = co_await uyg.calisma->engelleyerek(std::move(is));
  } catch (...) {
    o = Okunan{};
  }
  if (!o.bekleyen) co_return hata_yaniti(500, "Kuyruk okunamadı.");

  nlohmann::json reddedilen = nlohmann::json::array();
  for (const auto& r : o.reddedilen) {
    reddedilen.push_back({{"durum", r.durum},
                          {"govde", r.govde},
                          {"id", r.kimlik},
                          {"yol", r.yol},
                          {"yontem", r.yontem},
                          {"zaman", r.zaman}});
  }
  const KuyrukGonderici::Durum d = uyg.kuyruk ? uyg.kuyruk->durum() : KuyrukGonderici::Durum{};
  co_return json_yanit(
      200, {{"bekleyen", *o.bekleyen},
            {"reddedilen", std::move(reddedilen)},
            {"sonDeneme", d.son_deneme ? nlohmann::json(*d.son_deneme) : nlohmann::json(nullptr)},
            {"sonHata", d.son_hata ? nlohmann::json(*d.son_hata) : nlohmann::json(nullptr)}});
}

asio::awaitable<Yanit> kuyruk_gonder_ucu(Uygulama& uyg, const Istek&) {
  if (uyg.kuyruk) uyg.kuyruk->uyan();
  co_return tamam_yaniti();
}

asio::awaitable<Yanit> reddedilen_sil_ucu(Uygulama& uyg, const Istek& istek) {
  // The route matched the prefix on `yol`; the id is the rest, query and all,
  // so "…/<id>?x" names no entry.
  const std::string y = yol(istek.uri);
  const std::string kimlik = y.substr(std::min(y.size(), REDDEDILEN_ON_EKI.size()));
  Veritabani* vt = uyg.veritabani.get();
  auto is = [vt, kimlik]() -> Sonuc<bool> {
    try {
      return reddedileni_sil(*vt, kimlik);
    } catch (const std::exception& e) {
      return hata(Hata::Tur::Sistem, e.what());
    }
  };
  std::optional<Sonuc<bool>> s;
  try {
    s.emplace(co_await uyg.calisma->engelleyerek(std::move(is)));
  } catch (const std::exception& e) {
    s.emplace(hata(Hata::Tur::Sistem, e.what()));
  }
  if (!*s) co_return hata_yaniti(500, "Kayıt silinemedi.");
  if (!s->deger()) co_return hata_yaniti(404, "Reddedilen kayıt bulunamadı.");
  co_return tamam_yaniti();
}

}  // namespace velmora
