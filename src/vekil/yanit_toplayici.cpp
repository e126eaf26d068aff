#include "vekil/yanit_toplayici.h"

#include <algorithm>
#include <charconv>

#include "temel/metin.h"

namespace velmora {

bool YanitToplayici::baslik_satiri(std::string_view satir) {
  baslik_boyu += satir.size();
  if (baslik_boyu > BASLIK_SINIRI) return false;
  if (basliklar_tamam) return true;  // trailers are not passed on
  while (!satir.empty() && (satir.back() == '\n' || satir.back() == '\r')) satir.remove_suffix(1);
  if (baslar(satir, "HTTP/")) {
    // A new status line: an interim (1xx) answer's headers are dropped.
    basliklar.clear();
    durum = 0;
    const auto bosluk = satir.find(' ');
    if (bosluk != std::string_view::npos) {
      auto kod = satir.substr(bosluk + 1, 3);
      unsigned deger = 0;
      auto [son, ec] = std::from_chars(kod.data(), kod.data() + kod.size(), deger);
      if (ec == std::errc() && son == kod.data() + kod.size() && deger <= 999) {
        durum = static_cast<std::uint16_t>(deger);
      }
    }
    return true;
  }
  if (satir.empty()) {
    if (durum >= 200) basliklar_tamam = true;
    return true;
  }
  if ((satir.front() == ' ' || satir.front() == '\t') && !basliklar.empty()) {
    auto& son = basliklar.back().second;  // an obsolete folded line
    son += ' ';
    son += bosluk_sekme_kirp(satir);
    return true;
  }
  const auto iki_nokta = satir.find(':');
  if (iki_nokta == std::string_view::npos) return true;
  auto& b = basliklar.emplace_back(ascii_kucuk(bosluk_sekme_kirp(satir.substr(0, iki_nokta))),
                                   std::string(bosluk_sekme_kirp(satir.substr(iki_nokta + 1))));
  if (b.first == "content-length") yer_ayir(b.second);
  return true;
}

bool YanitToplayici::govde_parcasi(std::string_view parca) {
  if (govde.size() + parca.size() > govde_siniri) return false;
  govde.append(parca);
  return true;
}

// The body's room taken at once from "content-length", so a large body is
// not copied over and over as it grows. With a content coding the decoded
// body is longer; it then grows from there.
void YanitToplayici::yer_ayir(std::string_view deger) {
  if (govdesiz || durum < 200 || durum == 204 || durum == 304) return;
  std::uint64_t n = 0;
  auto [son, ec] = std::from_chars(deger.data(), deger.data() + deger.size(), n);
  if (ec != std::errc() || son != deger.data() + deger.size()) return;
  const std::size_t sinir = std::min(govde_siniri, ON_AYIRMA_SINIRI);
  govde.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(n, sinir)));
}

}  // namespace velmora
