#include "vekil/oturum.h"

#include <charconv>
#include <chrono>

#include "depo/ayar.h"
#include "depo/muhur.h"
#include "temel/baslik_araclari.h"
#include "temel/metin.h"
#include "temel/zaman.h"

namespace velmora {

std::optional<std::string> oturum_geri_yukle(Veritabani& vt) {
  auto metin = ayar_oku(vt, "oturum");
  if (!metin) return std::nullopt;
  return metin_coz(*metin);
}

namespace {

int onaltilik(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
  return -1;
}

// A cookie name as a common server reads it: PHP decodes "%XX" and "+",
// turns "." and " " into "_", takes "a[...]" as the array "a" and a "[" with
// no "]" after it as "_"; other servers compare names without letter case.
std::string sunucunun_okudugu_ad(std::string_view ad) {
  std::string cozulmus;
  for (std::size_t i = 0; i < ad.size(); ++i) {
    if (ad[i] == '+') {
      cozulmus += ' ';
    } else if (ad[i] == '%' && i + 2 < ad.size() && onaltilik(ad[i + 1]) >= 0 &&
               onaltilik(ad[i + 2]) >= 0) {
      cozulmus += static_cast<char>(onaltilik(ad[i + 1]) * 16 + onaltilik(ad[i + 2]));
      i += 2;
    } else {
      cozulmus += ad[i];
    }
  }
  std::string_view c = ascii_bosluk_kirp(cozulmus);
  std::string sonuc;
  for (std::size_t i = 0; i < c.size(); ++i) {
    char k = c[i];
    if (k == '[') {
      if (c.find(']', i + 1) != std::string_view::npos) break;
      k = '_';
    } else if (k == '.' || k == ' ') {
      k = '_';
    }
    sonuc += ascii_kucuk(k);
  }
  return sonuc;
}

}  // namespace

bool oturum_adi_gibi(std::string_view ad) {
  return sunucunun_okudugu_ad(ad) == OTURUM_CEREZI;
}

std::optional<std::string> cerez_basligi(Uygulama& uyg, const std::vector<Baslik>& basliklar) {
  std::string sonuc;
  auto ekle = [&](std::string_view parca) {
    if (!sonuc.empty()) sonuc += "; ";
    sonuc += parca;
  };
  // The real session goes first: servers that see a name twice keep the
  // first one.
  {
    KilitTut k(uyg.oturum_mu);
    if (uyg.oturum && !uyg.oturum->empty()) ekle(std::string(OTURUM_CEREZI) + "=" + *uyg.oturum);
  }
  // The first "cookie" header, read pair by pair: a pair that a header may
  // not carry is dropped alone, the others still go.
  for (const auto& [ad, deger] : basliklar) {
    if (ad != "cookie") continue;
    for (std::string_view parca : bol(deger, ';')) {
      parca = ascii_bosluk_kirp(parca);
      const auto esit = parca.find('=');
      if (esit == std::string_view::npos || !gorunur_ascii(parca)) continue;
      // A page's cookie that a server would read as the session never goes
      // up: not beside the real one, and not in its place when signed out.
      if (oturum_adi_gibi(parca.substr(0, esit))) continue;
      ekle(parca);
    }
    break;
  }
  if (sonuc.empty()) return std::nullopt;
  return sonuc;
}

namespace {

// A decimal integer with an optional sign; nothing on letters, overflow or
// an empty text.
std::optional<long long> tam_sayi_oku(std::string_view s) {
  bool eksi = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    eksi = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  long long deger = 0;
  auto [son, ec] = std::from_chars(s.data(), s.data() + s.size(), deger);
  if (ec != std::errc() || son != s.data() + s.size()) return std::nullopt;
  return eksi ? -deger : deger;
}

// The first white-space separated piece of exactly four bytes that reads
// as a number: four digits, or a sign and three digits.
std::optional<long long> expires_yili(std::string_view arguman) {
  std::size_t i = 0;
  while (i < arguman.size()) {
    while (i < arguman.size() && (arguman[i] == ' ' || arguman[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < arguman.size() && arguman[j] != ' ' && arguman[j] != '\t') ++j;
    const std::string_view parca = arguman.substr(i, j - i);
    if (parca.size() == 4) {
      if (auto yil = tam_sayi_oku(parca)) return yil;
    }
    i = j;
  }
  return std::nullopt;
}

std::string_view ad_kismi(std::string_view parca) {
  const auto esit = parca.find('=');
  return esit == std::string_view::npos ? parca : parca.substr(0, esit);
}

}  // namespace

int simdiki_yil() {
  using namespace std::chrono;
  const sys_days gun{days{simdi_ms() / 86'400'000}};
  return static_cast<int>(year_month_day{gun}.year());
}

OkunanCerez set_cookie_oku(std::string_view s, int yil) {
  if (!gorunur_ascii(s)) return {};
  const auto parcalar = bol(s, ';');
  const std::string_view ilk = ascii_bosluk_kirp(parcalar[0]);
  const auto esit = ilk.find('=');
  if (esit == std::string_view::npos) return {};
  const std::string_view ad = ascii_bosluk_kirp(ilk.substr(0, esit));
  if (ad.empty()) return {};
  const std::string_view deger = ascii_bosluk_kirp(ilk.substr(esit + 1));

  bool siliniyor = deger.empty();
  for (std::size_t i = 1; i < parcalar.size(); ++i) {
    const std::string_view parca = ascii_bosluk_kirp(parcalar[i]);
    const auto e = parca.find('=');
    const std::string_view p_ad = e == std::string_view::npos ? parca : parca.substr(0, e);
    const std::string_view arguman =
        e == std::string_view::npos ? std::string_view() : parca.substr(e + 1);
    if (harfsiz_esit(p_ad, "max-age")) {
      if (auto n = tam_sayi_oku(ascii_bosluk_kirp(arguman)); n && *n <= 0) siliniyor = true;
    } else if (harfsiz_esit(p_ad, "expires")) {
      if (auto y = expires_yili(arguman); y && *y < yil) siliniyor = true;
    }
  }

  if (ad != OTURUM_CEREZI) {
    std::string yeni;
    for (std::size_t i = 0; i < parcalar.size(); ++i) {
      const std::string_view parca = ascii_bosluk_kirp(parcalar[i]);
      const std::string_view p_ad = ascii_bosluk_kirp(ad_kismi(parca));
      // The first piece is the cookie itself, whatever its name.
      if (i > 0 && (harfsiz_esit(p_ad, "domain") || harfsiz_esit(p_ad, "secure"))) continue;
      if (!yeni.empty()) yeni += "; ";
      yeni += parca;
    }
    return {std::nullopt, std::move(yeni)};
  }
  return {siliniyor ? std::string() : std::string(deger), std::nullopt};
}

}  // namespace velmora
