#include "temel/adres.h"

#include "temel/metin.h"

namespace velmora {
namespace {

bool harf(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool sema_karakteri(char c) {
  return harf(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::optional<AdresParcalari> adres_coz(std::string_view adres) {
  const auto iki_nokta = adres.find(':');
  if (iki_nokta == std::string_view::npos || iki_nokta == 0 || !harf(adres[0])) return std::nullopt;
  for (std::size_t i = 1; i < iki_nokta; ++i) {
    if (!sema_karakteri(adres[i])) return std::nullopt;
  }
  AdresParcalari p;
  p.sema = ascii_kucuk(adres.substr(0, iki_nokta));

  std::string_view kalan = adres.substr(iki_nokta + 1);
  if (kalan.substr(0, 2) != "//") return p;
  kalan.remove_prefix(2);
  std::string_view yetki = kalan.substr(0, kalan.find_first_of("/?#"));
  // User info goes before the port is cut, since it may hold a ':' of its own.
  if (const auto at = yetki.rfind('@'); at != std::string_view::npos) yetki.remove_prefix(at + 1);
  if (!yetki.empty() && yetki[0] == '[') {
    const auto kapa = yetki.find(']');
    // The brackets stay and shield the colons inside: "[::1]:80" gives "[::1]". Without a closing
    // bracket the whole rest is kept.
    yetki = yetki.substr(0, kapa == std::string_view::npos ? yetki.size() : kapa + 1);
  } else {
    yetki = yetki.substr(0, yetki.find(':'));
  }
  p.konak = ascii_kucuk(yetki);
  return p;
}

}  // namespace velmora
