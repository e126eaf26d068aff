#include "vekil/kuyruk_karari.h"

#include <algorithm>
#include <array>
#include <exception>

#include "temel/baslik_araclari.h"
#include "temel/calisma.h"
#include "temel/gunluk.h"
#include "temel/metin.h"
#include "temel/uuid.h"
#include "temel/zaman.h"
#include "vekil/json_yanit.h"
#include "vekil/kuyruk_gonderici.h"
#include "vekil/oturum.h"
#include "vekil/sayfa_kanali.h"

namespace velmora {
namespace {

// A page's own key is used when it reaches the server as sent: visible
// ASCII, no white space at either end (a server would trim it), at most
// 255 bytes. Anything else is replaced by a fresh key.
constexpr std::size_t ANAHTAR_SINIRI = 255;

bool kullanilabilir_anahtar(std::string_view a) {
  if (a.empty() || a.size() > ANAHTAR_SINIRI || a.front() == ' ' || a.back() == ' ') return false;
  return std::all_of(a.begin(), a.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace

bool kuyruga_uygun(const Istek& istek) {
  const auto& y = istek.yontem;
  if (y != "POST" && y != "PUT" && y != "PATCH" && y != "DELETE") return false;
  return ilk_baslik(istek.basliklar, KUYRUK_BASLIGI) == "1";
}

std::pair<std::optional<std::string>, std::string> cerezi_ayir(std::string_view cerez) {
  // cerez_basligi joins with "; "; pieces of the page named like the
  // session never get through it, so the one with its exact name is the real one.
  std::optional<std::string> sayfanin;
  std::string oturum;
  const std::string on_ek = std::string(OTURUM_CEREZI) + "=";
  for (std::string_view parca : bol(cerez, ';')) {
    parca = ascii_bosluk_kirp(parca);
    if (parca.empty()) continue;
    if (baslar(parca, on_ek)) {
      oturum = std::string(parca.substr(on_ek.size()));
      continue;
    }
    if (sayfanin) {
      *sayfanin += "; ";
    } else {
      sayfanin.emplace();
    }
    *sayfanin += parca;
  }
  return {std::move(sayfanin), std::move(oturum)};
}

KuyrukKaydi kuyruk_kaydi_hazirla(HttpIstegi& giden, const Istek& istek) {
  auto& b = giden.basliklar;
  b.erase(std::remove_if(b.begin(), b.end(),
                         [](const Baslik& x) { return x.first == KUYRUK_BASLIGI; }),
          b.end());
  // The forwarded header set leaves the page's key out; it is added here,
  // once, so a repeat cannot make the server see another one.
  std::string anahtar;
  if (auto a = ilk_baslik(istek.basliklar, ANAHTAR_BASLIGI); a && kullanilabilir_anahtar(*a)) {
    anahtar = *a;
  } else {
    anahtar = uuid_v4();
  }
  b.emplace_back(ANAHTAR_BASLIGI, std::move(anahtar));

  KuyrukKaydi k;
  k.kimlik = uuid_v4();
  k.yontem = giden.yontem;
  k.yol = giden.yol;
  k.govde = giden.govde;
  for (const auto& [ad, deger] : b) {
    if (ad == "origin") continue;
    if (ad == "cookie") {
      auto [sayfanin, oturum] = cerezi_ayir(deger);
      k.oturum = std::move(oturum);
      if (sayfanin) k.basliklar.emplace_back(ad, std::move(*sayfanin));
      continue;
    }
    k.basliklar.emplace_back(ad, deger);
  }
  return k;
}

asio::awaitable<Yanit> kuyruga_al(Uygulama& uyg, KuyrukKaydi kayit) {
  kayit.zaman = simdi_ms();
  // The entry, and the session it carries, belong to this server alone.
  kayit.sunucu = uyg.sunucu;
  Veritabani* vt = uyg.veritabani.get();
  const KuyrukKaydi* k = &kayit;
  auto is = [vt, k]() -> Sonuc<std::int64_t> {
    DENE(kuyruga_ekle(*vt, *k));
    // The count only goes into the page event; the entry is stored.
    const auto n = bekleyen_sayisi(*vt);
    return Sonuc<std::int64_t>(n ? n.deger() : 1);
  };
  Sonuc<std::int64_t> yedek = hata(Hata::Tur::Sistem, "iç hata");
  const Sonuc<std::int64_t> sonuc =
      co_await uyg.calisma->engelleyerek_ya_da(std::move(is), std::move(yedek));
  if (!sonuc) {
    gunluk_yaz("satış kuyruğa alınamadı: " + sonuc.hata().mesaj);
    co_return json_yanit(507, {{"error", "Satış kuyruğa alınamadı"}, {"neden", sonuc.hata().mesaj}});
  }
  if (uyg.sayfalar) uyg.sayfalar->kuyruk_olayi(kayit.kimlik, "kuyrukta", sonuc.deger());
  if (uyg.kuyruk) uyg.kuyruk->eklendi();
  Yanit y = json_yanit(202, {{"id", kayit.kimlik}, {"kuyrukta", true}});
  y.basliklar.emplace_back(KUYRUK_BASLIGI, kayit.kimlik);
  co_return y;
}

HttpIstegi tekrar_istegi(const Uygulama& uyg, const KuyrukKaydi& kayit) {
  HttpIstegi i;
  i.yontem = kayit.yontem;
  i.yol = kayit.yol;
  std::optional<std::string> cerez;
  // The session first, as cerez_basligi sends it.
  if (!kayit.oturum.empty()) cerez = std::string(OTURUM_CEREZI) + "=" + kayit.oturum;
  for (const auto& [ad, deger] : kayit.basliklar) {
    if (ad == "cookie") {
      // Entries stored by an older version may hold page cookies named
      // like the session: they stay behind.
      for (std::string_view parca : bol(deger, ';')) {
        parca = ascii_bosluk_kirp(parca);
        const auto esit = parca.find('=');
        if (esit == std::string_view::npos || oturum_adi_gibi(parca.substr(0, esit))) continue;
        cerez = (cerez ? *cerez + "; " : std::string()).append(parca);
      }
      continue;
    }
    i.basliklar.emplace_back(ad, deger);
  }
  if (cerez) i.basliklar.emplace_back("cookie", std::move(*cerez));
  i.basliklar.emplace_back("origin", uyg.sunucu);
  i.govde = kayit.govde;
  return i;
}

}  // namespace velmora
