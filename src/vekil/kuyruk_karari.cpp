#include "vekil/kuyruk_karari.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <exception>

#include "lib/calisma.h"
#include "lib/gunluk.h"
#include "lib/metin.h"
#include "lib/zaman.h"
#include "vekil/baslik_araclari.h"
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

std::string uuid_v4() {
  static const bool hazir = sodium_init() >= 0;
  (void)hazir;  // randombytes works without it; init only picks the best source once
  std::array<unsigned char, 16> b{};
  randombytes_buf(b.data(), b.size());
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char HEX[] = "0123456789abcdef";
  std::string s;
  s.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += HEX[b[i] >> 4];
    s += HEX[b[i] & 0x0F];
  }
  return s;
}

std::pair<std::optional<std::string>, std::string> cerezi_ayir(std::string_view cerez) {
  // cerez_basligi joins with "; " and puts the session last; pieces of the
  // page by the session's name never get through it.
  std::optional<std::string> sayfanin;
  std::string oturum;
  const std::string on_ek = std::string(OTURUM_CEREZI) + "=";
  for (std::string_view parca : bol(cerez, ';')) {
    parca = bosluk_kirp(parca);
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
  Veritabani* vt = uyg.veritabani.get();
  const KuyrukKaydi* k = &kayit;
  auto is = [vt, k]() -> Sonuc<std::int64_t> {
    try {
      if (auto s = kuyruga_ekle(*vt, *k); !s) return s.hata();
      return bekleyen_sayisi(*vt).value_or(1);
    } catch (const std::exception& e) {
      return hata(Hata::Tur::Sistem, e.what());
    }
  };
  std::optional<Sonuc<std::int64_t>> sonuc;
  try {
    sonuc.emplace(co_await uyg.calisma->engelleyerek(std::move(is)));
  } catch (const std::exception& e) {
    sonuc.emplace(hata(Hata::Tur::Sistem, e.what()));
  }
  if (!*sonuc) {
    gunluk_yaz("satış kuyruğa alınamadı: " + sonuc->hata().mesaj);
    co_return json_yanit(507, {{"error", "Satış kuyruğa alınamadı"}, {"neden", sonuc->hata().mesaj}});
  }
  if (uyg.sayfalar) uyg.sayfalar->kuyruk_olayi(kayit.kimlik, "kuyrukta", sonuc->deger());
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
  for (const auto& [ad, deger] : kayit.basliklar) {
    if (ad == "cookie") {
      cerez = deger;
      continue;
    }
    i.basliklar.emplace_back(ad, deger);
  }
  if (!kayit.oturum.empty()) {
    cerez = (cerez ? *cerez + "; " : std::string()) + std::string(OTURUM_CEREZI) + "=" + kayit.oturum;
  }
  if (cerez) i.basliklar.emplace_back("cookie", std::move(*cerez));
  i.basliklar.emplace_back("origin", uyg.sunucu);
  i.govde = kayit.govde;
  return i;
}

}  // namespace velmora
