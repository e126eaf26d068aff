/*
 * Turns cookies into a JSON array and back, and carries that text between the disk and a
 * CerezKutusu. Saving takes the store's unexpired lasting cookies, writes them as text and
 * replaces the file in one step. Loading reads a bounded amount, checks the entries one by one and
 * hands the list to the store only when the whole file was accepted. Load failures end in a log
 * line, save failures go back to the caller. The member names are written in cerez_dosyasi_metni
 * and read in kayit_oku, so both must change together.
 */
#include "kabuk/cerez_dosyasi.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "temel/dosya_degistir.h"
#include "temel/gunluk.h"
#include "temel/unicode.h"

namespace velmora::kabuk {
namespace {

using nlohmann::json;

bool utf8(std::string_view s) {
  return utf8_onar(s) == s;
}

// A whole number within 0..EN_GEC_CEREZ_ZAMANI; a fraction, an exponent
// form or a number beyond 64 bits is not.
std::optional<std::int64_t> zaman_oku(const json& j) {
  // The unsigned case comes first because the JSON library also counts unsigned values as
  // integers. Read as int64, a number from 2^63 up would turn negative; compared as uint64 it is
  // plainly beyond the limit. Parsed numbers with a minus sign reach the second case.
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(EN_GEC_CEREZ_ZAMANI)) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  if (j.is_number_integer()) {
    const auto v = j.get<std::int64_t>();
    if (v < 0 || v > EN_GEC_CEREZ_ZAMANI) return std::nullopt;
    return v;
  }
  return std::nullopt;
}

// One entry of the file; why it is damaged when it is.
Sonuc<Cerez> kayit_oku(const json& o) {
  auto bozuk = [](std::string neden) { return hata(Hata::Tur::Gecersiz, std::move(neden)); };
  if (!o.is_object()) return bozuk("nesne değil");
  // These three readers leave the target untouched when an optional member is absent, so the
  // defaults of Cerez stand. A member that is present with the wrong type is an error even when it
  // is optional.
  auto metin = [&](const char* ad, std::string& hedef, bool zorunlu) -> Sonuc<void> {
    const auto u = o.find(ad);
    if (u == o.end()) {
      if (zorunlu) return bozuk(std::string(ad) + " yok");
      return {};
    }
    if (!u->is_string()) return bozuk(std::string(ad) + " metin değil");
    hedef = u->get<std::string>();
    return {};
  };
  auto mantik = [&](const char* ad, bool& hedef) -> Sonuc<void> {
    const auto u = o.find(ad);
    if (u == o.end()) return {};
    if (!u->is_boolean()) return bozuk(std::string(ad) + " doğru/yanlış değil");
    hedef = u->get<bool>();
    return {};
  };
  auto zaman = [&](const char* ad, std::int64_t& hedef, bool zorunlu) -> Sonuc<void> {
    const auto u = o.find(ad);
    if (u == o.end()) {
      if (zorunlu) return bozuk(std::string(ad) + " yok");
      return {};
    }
    const auto v = zaman_oku(*u);
    if (!v) return bozuk(std::string(ad) + " aralık dışında");
    hedef = *v;
    return {};
  };
  Cerez c;
  // Read into a plain integer because the field in Cerez is optional. It is set for every accepted
  // entry, and cerez_dosyasi_oku relies on that when it dereferences bitis unchecked.
  std::int64_t bitis = 0;
  DENE(metin("ad", c.ad, true));
  DENE(metin("deger", c.deger, true));
  DENE(metin("yol", c.yol, true));
  DENE(zaman("bitis", bitis, true));
  DENE(mantik("yalnizHttp", c.yalniz_http));
  DENE(mantik("guvenli", c.guvenli));
  DENE(metin("ayniSite", c.ayni_site, false));
  DENE(zaman("olusma", c.olusma, false));
  c.bitis = bitis;

  // The parser in CerezKutusu::ayarla splits at "=" and ";", so a name or value holding them here
  // could not have come from it. The size limit counts the bytes of name and value together, as it
  // does there.
  if (c.ad.empty() || c.ad.find_first_of("=;") != std::string::npos) return bozuk("ad geçersiz");
  if (c.deger.find(';') != std::string::npos) return bozuk("değer geçersiz");
  if (c.ad.size() + c.deger.size() > CerezKutusu::EN_BUYUK_CEREZ) {
    return bozuk("çerez çok büyük");
  }
  if (c.yol.empty() || c.yol[0] != '/' || c.yol.find(';') != std::string::npos) {
    return bozuk("yol geçersiz");
  }
  return c;
}

}  // namespace

std::string cerez_dosyasi_metni(const std::vector<Cerez>& cerezler) {
  auto dizi = json::array();
  for (const auto& c : cerezler) {
    if (!c.bitis) continue;
    if (!utf8(c.ad) || !utf8(c.deger) || !utf8(c.yol) || !utf8(c.ayni_site)) continue;
    dizi.push_back({{"ad", c.ad},
                    {"deger", c.deger},
                    {"yol", c.yol},
                    {"bitis", *c.bitis},
                    {"yalnizHttp", c.yalniz_http},
                    {"guvenli", c.guvenli},
                    {"ayniSite", c.ayni_site},
                    {"olusma", c.olusma}});
  }
  // With the library's default handler, dump throws on a byte that is not UTF-8; the replace
  // handler makes it write a substitute instead.
  return dizi.dump(-1, ' ', false, json::error_handler_t::replace);
}

Sonuc<std::vector<Cerez>> cerez_dosyasi_oku(std::string_view metin, std::int64_t simdi) {
  auto bozuk = [](const std::string& neden) { return hata(Hata::Tur::Gecersiz, neden); };
  // Checked before parsing, so the size limit also bounds the parser's work and memory.
  if (metin.size() > EN_BUYUK_CEREZ_DOSYASI) return bozuk("dosya çok büyük");
  // The last argument turns exceptions off; broken JSON comes back as a discarded value, which the
  // next line tests.
  const json j = json::parse(metin.begin(), metin.end(), nullptr, false);
  if (j.is_discarded()) return bozuk("JSON değil");
  if (!j.is_array()) return bozuk("dizi değil");
  if (j.size() > CerezKutusu::EN_COK_CEREZ) return bozuk("çok fazla çerez");
  std::vector<Cerez> cerezler;
  for (std::size_t i = 0; i < j.size(); ++i) {
    auto c = kayit_oku(j[i]);
    if (!c) return bozuk(std::to_string(i + 1) + ". kayıt: " + c.hata().mesaj);
    // A cookie ending exactly at simdi has ended, the same rule as in the store. The check comes
    // after kayit_oku, so a damaged entry fails the file even if its time is long past.
    if (*c.deger().bitis > simdi) cerezler.push_back(std::move(c).deger());
  }
  return cerezler;
}

void cerez_dosyasini_yukle(CerezKutusu& kutu, const std::filesystem::path& dosya,
                           std::int64_t simdi) {
  std::error_code ec;
  const auto boyut = std::filesystem::file_size(dosya, ec);
  // No file is the normal state before the first save, so it is passed over without a log line.
  if (ec == std::errc::no_such_file_or_directory) return;
  // Gathering the failures in one result lets a single place below write the log line.
  auto sonuc = [&]() -> Sonuc<std::vector<Cerez>> {
    if (ec) return hata(Hata::Tur::GirisCikis, ec.message());
    if (boyut > EN_BUYUK_CEREZ_DOSYASI) return hata(Hata::Tur::Gecersiz, "dosya çok büyük");
    std::ifstream f(dosya, std::ios::binary);
    if (!f) return hata(Hata::Tur::GirisCikis, "açılamadı");
    // One byte more than the limit shows a file that grew in the meantime.
    std::string metin(EN_BUYUK_CEREZ_DOSYASI + 1, '\0');
    // A file shorter than the buffer sets the fail and end flags, which is expected here, so just
    // bad() counts as an error. gcount then gives the true length. A file that outgrew the limit
    // fills the extra byte and is refused by cerez_dosyasi_oku.
    f.read(metin.data(), static_cast<std::streamsize>(metin.size()));
    if (f.bad()) return hata(Hata::Tur::GirisCikis, "okunamadı");
    metin.resize(static_cast<std::size_t>(f.gcount()));
    return cerez_dosyasi_oku(metin, simdi);
  }();
  if (!sonuc) {
    gunluk_yaz("çerez dosyası okunamadı; çerezler boş başlıyor: " + sonuc.hata().mesaj);
    return;
  }
  kutu.yukle(std::move(sonuc).deger(), simdi);
}

Sonuc<void> cerez_dosyasini_yaz(const CerezKutusu& kutu, const std::filesystem::path& dosya,
                                std::int64_t simdi) {
  return ozel_dosyayi_atomik_yaz(dosya, cerez_dosyasi_metni(kutu.kalicilar(simdi)));
}

}  // namespace velmora::kabuk
