/*
 * Turns an endpoint template into the address to ask, and the feed's JSON answer into a
 * Guncelleme. The answer is read in a fixed order: the version first, so that an offer that is not
 * newer ends the reading early, then the notes, then the address and signature from one chosen
 * object. A missing required field is a Gecersiz error, while an offer that is not newer is a
 * success holding nothing.
 */
#include "guncelleme/besleme.h"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "temel/metin.h"

namespace velmora {
namespace {

using nlohmann::json;

const char* const URL_YOK = "the `url` field was not set on the updater response";
const char* const IMZA_YOK = "the `signature` field was not set on the updater response";

// The search goes on behind the inserted text, so a value that itself contains `eski` is not
// replaced again and the loop comes to an end.
void hepsini_degistir(std::string& s, std::string_view eski, std::string_view yeni) {
  for (std::size_t i = s.find(eski); i != std::string::npos; i = s.find(eski, i + yeni.size())) {
    s.replace(i, eski.size(), yeni);
  }
}

// The pointer refers into `nesne` and is valid only as long as that object lives unchanged. A
// missing member and one of another type both give null.
const std::string* metin_uyesi(const json& nesne, const char* ad) {
  auto it = nesne.find(ad);
  if (it == nesne.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

// "platforms" keys in the order they are tried.
std::vector<std::string> platform_anahtarlari(const PlatformKimligi& p) {
  std::vector<std::string> r;
  const std::string temel = p.hedef + "-" + p.mimari;
  // The more specific key goes first: linux, x86_64 and deb give "linux-x86_64-deb", then
  // "linux-x86_64".
  if (p.paket_turu) r.push_back(temel + "-" + *p.paket_turu);
  r.push_back(temel);
  return r;
}

}  // namespace

std::string besleme_adresi(std::string_view sablon, std::string_view mevcut,
                           const PlatformKimligi& platform) {
  const std::pair<const char*, std::string> yer_tutucular[] = {
      {"current_version", std::string(mevcut)},
      {"target", platform.hedef},
      {"arch", platform.mimari},
      {"bundle_type", platform.paket_turu.value_or("unknown")},
  };
  std::string adres(sablon);
  for (const auto& [ad, deger] : yer_tutucular) {
    const std::string kodlu = yuzde_kodla(deger);
    hepsini_degistir(adres, std::string("{{") + ad + "}}", kodlu);
    hepsini_degistir(adres, std::string("%7B%7B") + ad + "%7D%7D", kodlu);
  }
  return adres;
}

Sonuc<std::optional<Guncelleme>> besleme_cevabini_oku(std::string_view govde,
                                                      const AnlamsalSurum& mevcut,
                                                      const PlatformKimligi& platform) {
  // With exceptions turned off, malformed text gives a discarded value, which the next test
  // rejects together with arrays and plain values.
  const json j = json::parse(govde.begin(), govde.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    return hata(Hata::Tur::Gecersiz, "the updater response is not a JSON object");
  }
  const std::string* surum = metin_uyesi(j, "version");
  if (!surum)
    return hata(Hata::Tur::Gecersiz, "the `version` field was not set on the updater response");
  const auto yeni = surum_coz(*surum);
  if (!yeni) {
    return hata(Hata::Tur::Gecersiz,
                "the `version` field of the updater response is not a semantic version: " + *surum);
  }
  // A feed offering 1.2.0 to a running 1.2.0 ends here, so such an answer needs neither address
  // nor signature.
  if (surum_karsilastir(*yeni, mevcut) <= 0) return std::optional<Guncelleme>();

  Guncelleme g;
  g.surum = *surum;
  if (auto it = j.find("notes"); it != j.end() && !it->is_null()) {
    if (!it->is_string()) {
      return hata(Hata::Tur::Gecersiz, "the `notes` field of the updater response is not a text");
    }
    g.notlar = it->get<std::string>();
  }

  // With "platforms" the address and signature come from the first key that
  // names this installation; otherwise from the top level.
  const json* kaynak = &j;
  if (auto p = j.find("platforms"); p != j.end() && p->is_object()) {
    // From here on the top level no longer counts. The first key holding an object decides, even
    // if that object then turns out to lack its address.
    kaynak = nullptr;
    for (const auto& anahtar : platform_anahtarlari(platform)) {
      if (auto it = p->find(anahtar); it != p->end() && it->is_object()) {
        kaynak = &*it;
        break;
      }
    }
    if (!kaynak) return hata(Hata::Tur::Gecersiz, URL_YOK);
  }
  const std::string* adres = metin_uyesi(*kaynak, "url");
  if (!adres || adres->empty()) return hata(Hata::Tur::Gecersiz, URL_YOK);
  const std::string* imza = metin_uyesi(*kaynak, "signature");
  if (!imza || imza->empty()) return hata(Hata::Tur::Gecersiz, IMZA_YOK);
  // Copied, because both pointers refer into `j`, which is destroyed on return.
  g.adres = *adres;
  g.imza = *imza;
  return std::optional<Guncelleme>(std::move(g));
}

}  // namespace velmora
