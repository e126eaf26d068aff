/*
 * Holds cookies in one list where name and path together identify a cookie, fills it from
 * Set-Cookie texts and builds the Cookie header from it. ayarla parses and checks a text, then
 * removes, replaces or adds an entry; adding and loading end in sil_eskiler, which trims the list.
 * An ended cookie may stay listed until such a trim, so baslik and kalicilar test the expiry
 * themselves. Times are milliseconds since 1970, with the current time passed in by the caller. No
 * method takes a lock, so concurrent callers must order their calls themselves.
 */
#include "kabuk/cerez_kutusu.h"

#include <algorithm>
#include <array>
#include <limits>

#include "temel/metin.h"

#include "temel/metin.h"

namespace velmora::kabuk {
namespace {

bool rakam(char c) {
  return c >= '0' && c <= '9';
}

// The directory of the request path, as the default cookie path.
std::string varsayilan_yol(std::string_view istek_yolu) {
  if (istek_yolu.empty() || istek_yolu[0] != '/') return "/";
  // "/a/b" gives "/a" and "/a/" gives "/a" as well; "/a" has its only slash at the start and gives
  // "/".
  const auto son = istek_yolu.rfind('/');
  if (son == 0) return "/";
  return std::string(istek_yolu.substr(0, son));
}

// A cookie path covers whole segments: "/a" fits "/a" and "/a/b" but not "/ab". The cookie path
// must not be empty, as back() needs a character.
bool yol_uyar(std::string_view istek, std::string_view cerez) {
  if (istek == cerez) return true;
  if (istek.substr(0, cerez.size()) != cerez) return false;
  // Equal texts have returned already, so the request is longer here and the index lies inside it.
  return cerez.back() == '/' || istek[cerez.size()] == '/';
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t gun_sayisi(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so a leap day falls at the year's end and January and February belong
  // to the year before. For 1970-01-01 that is year 1969: cag 4, yoe 369, doy 306, doe 135080, and
  // 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t cag = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - cag * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return cag * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The colon (0x3A) lies outside these ranges on purpose: "08:49:37" has to stay one piece for the
// time to be recognised.
bool ayirici(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u == 0x09 || (u >= 0x20 && u <= 0x2F) || (u >= 0x3B && u <= 0x40) ||
         (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

// Reads 1 to `en_cok` digits at the start; how many were read, 0 for none.
std::size_t rakamlar(std::string_view s, std::size_t en_cok, int& deger) {
  std::size_t i = 0;
  deger = 0;
  while (i < s.size() && rakam(s[i]) && i < en_cok) deger = deger * 10 + (s[i++] - '0');
  // Text after the digits is allowed, one more digit is not. This is how "1994" fails as a
  // two-digit day and remains free to be the year. deger is changed even then, so callers must
  // test the count first.
  if (i < s.size() && rakam(s[i])) return 0;  // too many digits
  return i;
}

}  // namespace

std::optional<std::int64_t> cerez_tarihi_coz(std::string_view metin) {
  static constexpr std::array<std::string_view, 12> AYLAR = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  std::optional<std::array<int, 3>> saat;
  std::optional<int> gun, ay, yil;
  std::size_t i = 0;
  // Each piece fills the first open field it fits, in the order time, day, month, year. "Sun, 06
  // Nov 1994 08:49:37 GMT" gives day 6, month 11, year 1994 and the time, while "Sun" and "GMT"
  // fit nothing; the result is 784111777000.
  while (i < metin.size()) {
    while (i < metin.size() && ayirici(metin[i])) ++i;
    std::size_t j = i;
    while (j < metin.size() && !ayirici(metin[j])) ++j;
    const std::string_view parca = metin.substr(i, j - i);
    i = j;
    if (parca.empty()) continue;
    int a = 0, b = 0, c = 0;
    if (!saat) {
      std::size_t n1 = rakamlar(parca, 2, a);
      if (n1 > 0 && n1 < parca.size() && parca[n1] == ':') {
        auto r = parca.substr(n1 + 1);
        std::size_t n2 = rakamlar(r, 2, b);
        if (n2 > 0 && n2 < r.size() && r[n2] == ':') {
          auto s = r.substr(n2 + 1);
          if (rakamlar(s, 2, c) > 0) {
            saat = std::array<int, 3>{a, b, c};
            continue;
          }
        }
      }
    }
    if (!gun && rakamlar(parca, 2, a) > 0) {
      gun = a;
      continue;
    }
    if (!ay && parca.size() >= 3) {
      bool bulundu = false;
      for (std::size_t k = 0; k < AYLAR.size(); ++k) {
        if (harfsiz_esit(parca.substr(0, 3), AYLAR[k])) {
          ay = static_cast<int>(k) + 1;
          bulundu = true;
          break;
        }
      }
      if (bulundu) continue;
    }
    if (!yil) {
      const std::size_t n = rakamlar(parca, 4, a);
      if (n >= 2) yil = a;
    }
  }
  if (!saat || !gun || !ay || !yil) return std::nullopt;
  int y = *yil;
  // Two-digit years: 94 becomes 1994 and 25 becomes 2025.
  if (y >= 70 && y <= 99) y += 1900;
  if (y >= 0 && y <= 69) y += 2000;
  const auto [h, dk, sn] = *saat;
  if (*gun < 1 || *gun > 31 || y < 1601 || h > 23 || dk > 59 || sn > 59) return std::nullopt;
  const std::int64_t gunler =
      gun_sayisi(y, static_cast<unsigned>(*ay), static_cast<unsigned>(*gun));
  return ((gunler * 24 + h) * 60 + dk) * 60000 + static_cast<std::int64_t>(sn) * 1000;
}

// Returns true when a cookie was added, replaced or removed, and false when the text was refused
// or there was nothing to remove. http_den tells whether it came over HTTP, which HttpOnly cookies
// require.
bool CerezKutusu::ayarla(std::string_view set_cookie, std::string_view istek_yolu,
                         std::int64_t simdi, bool http_den) {
  // The file the cookies are kept in is JSON, which holds only UTF-8.
  if (!utf8_gecerli(set_cookie)) return false;
  std::string_view ciftler = set_cookie;
  const auto ilk = ciftler.find(';');
  const std::string_view ad_deger = ciftler.substr(0, ilk);
  const std::string_view oznitelikler =
      ilk == std::string_view::npos ? std::string_view{} : ciftler.substr(ilk + 1);
  // The first "=" splits the pair, so "a=b=c" has the value "b=c".
  const auto esit = ad_deger.find('=');
  if (esit == std::string_view::npos) return false;
  Cerez c;
  c.ad = bosluk_sekme_kirp(ad_deger.substr(0, esit));
  c.deger = bosluk_sekme_kirp(ad_deger.substr(esit + 1));
  if (c.ad.empty() || c.ad.size() + c.deger.size() > EN_BUYUK_CEREZ) return false;
  c.yol = varsayilan_yol(istek_yolu);

  std::optional<std::int64_t> bitis_tarihi, omur_bitis;
  std::string_view kalan = oznitelikler;
  while (!kalan.empty()) {
    const auto noktali = kalan.find(';');
    std::string_view oz = kalan.substr(0, noktali);
    kalan = noktali == std::string_view::npos ? std::string_view{} : kalan.substr(noktali + 1);
    const auto e = oz.find('=');
    const std::string_view ad = bosluk_sekme_kirp(oz.substr(0, e));
    const std::string_view deger =
        e == std::string_view::npos ? std::string_view{} : bosluk_sekme_kirp(oz.substr(e + 1));
    if (harfsiz_esit(ad, "expires")) {
      // An unreadable date is ignored and leaves the value of an earlier Expires in place.
      if (auto t = cerez_tarihi_coz(deger)) bitis_tarihi = *t;
    } else if (harfsiz_esit(ad, "max-age")) {
      if (deger.empty() || !(rakam(deger[0]) || deger[0] == '-')) continue;
      if (!std::all_of(deger.begin() + 1, deger.end(), rakam)) continue;
      if (deger[0] == '-') {
        // The smallest time lies before any real simdi, so the cookie counts as ended and takes
        // the removal path below.
        omur_bitis = std::numeric_limits<std::int64_t>::min();
        continue;
      }
      std::int64_t sn = 0;
      // The limit is applied after each digit, so a digit string of any length cannot overflow; it
      // stays at 12614400000 seconds, 400 years of 365 days. Multiplied by 1000 that still fits
      // easily.
      for (char ch : deger)
        sn = std::min<std::int64_t>(sn * 10 + (ch - '0'), 400LL * 24 * 3600 * 365);
      omur_bitis = sn <= 0 ? std::numeric_limits<std::int64_t>::min() : simdi + sn * 1000;
    } else if (harfsiz_esit(ad, "domain")) {
      std::string_view alan = deger;
      if (!alan.empty() && alan[0] == '.') alan.remove_prefix(1);
      // A domain other than localhost refuses the whole cookie, not just this attribute; an empty
      // one is ignored.
      if (!alan.empty() && !harfsiz_esit(alan, "localhost")) return false;
    } else if (harfsiz_esit(ad, "path")) {
      if (!deger.empty() && deger[0] == '/') c.yol = deger;
    } else if (harfsiz_esit(ad, "secure")) {
      c.guvenli = true;
    } else if (harfsiz_esit(ad, "httponly")) {
      c.yalniz_http = true;
    } else if (harfsiz_esit(ad, "samesite")) {
      c.ayni_site = deger;
    }
  }
  // Max-Age wins over Expires wherever the two stand in the text.
  c.bitis = omur_bitis ? omur_bitis : bitis_tarihi;
  if (c.yalniz_http && !http_den) return false;

  auto eski = std::find_if(cerezler_.begin(), cerezler_.end(),
                           [&](const Cerez& x) { return x.ad == c.ad && x.yol == c.yol; });
  // Comes before the removal below, so a caller outside HTTP can neither overwrite nor delete an
  // HttpOnly cookie.
  if (eski != cerezler_.end() && eski->yalniz_http && !http_den) return false;
  const bool suresi_doldu = c.bitis && *c.bitis <= simdi;
  if (suresi_doldu) {
    if (eski == cerezler_.end()) return false;
    cerezler_.erase(eski);
    return true;
  }
  if (eski != cerezler_.end()) {
    // A replaced cookie keeps its creation time, and with it its place in the header and its age
    // when the list is trimmed.
    c.olusma = eski->olusma;
    *eski = std::move(c);
    return true;
  }
  // Creation times keep rising even within one millisecond or when the clock steps back: with
  // son_olusma_ and simdi both 1000, the new cookie gets 1001. At the largest value the counter
  // stays put instead of overflowing.
  const std::int64_t sonraki =
      son_olusma_ < std::numeric_limits<std::int64_t>::max() ? son_olusma_ + 1 : son_olusma_;
  c.olusma = std::max(simdi, sonraki);
  son_olusma_ = c.olusma;
  cerezler_.push_back(std::move(c));
  sil_eskiler(simdi);
  return true;
}

void CerezKutusu::sil_eskiler(std::int64_t simdi) {
  // Ended cookies go first, so they do not cost a live one its place. If there are still too many,
  // the oldest by creation go, however recently they were sent.
  std::erase_if(cerezler_, [simdi](const Cerez& c) { return c.bitis && *c.bitis <= simdi; });
  while (cerezler_.size() > EN_COK_CEREZ) {
    auto en_eski =
        std::min_element(cerezler_.begin(), cerezler_.end(),
                         [](const Cerez& a, const Cerez& b) { return a.olusma < b.olusma; });
    cerezler_.erase(en_eski);
  }
}

std::string CerezKutusu::baslik(std::string_view yol, std::int64_t simdi, bool http_icin) const {
  std::vector<const Cerez*> uyan;
  for (const auto& c : cerezler_) {
    if (c.bitis && *c.bitis <= simdi) continue;
    if (c.yalniz_http && !http_icin) continue;
    if (!yol_uyar(yol.empty() ? "/" : yol, c.yol)) continue;
    uyan.push_back(&c);
  }
  // Longer paths come first, so the more specific of two cookies with the same name leads; equal
  // lengths go by age.
  std::stable_sort(uyan.begin(), uyan.end(), [](const Cerez* a, const Cerez* b) {
    if (a->yol.size() != b->yol.size()) return a->yol.size() > b->yol.size();
    return a->olusma < b->olusma;
  });
  std::string s;
  for (const Cerez* c : uyan) {
    if (!s.empty()) s += "; ";
    s += c->ad;
    s += '=';
    s += c->deger;
  }
  return s;
}

std::vector<Cerez> CerezKutusu::kalicilar(std::int64_t simdi) const {
  std::vector<Cerez> r;
  for (const auto& c : cerezler_) {
    if (c.bitis && *c.bitis > simdi) r.push_back(c);
  }
  return r;
}

void CerezKutusu::yukle(std::vector<Cerez> cerezler, std::int64_t simdi) {
  for (auto& c : cerezler) {
    // A loaded cookie replaces a stored one with the same name and path, and of two such entries
    // in the list the later one stays.
    std::erase_if(cerezler_, [&](const Cerez& x) { return x.ad == c.ad && x.yol == c.yol; });
    // Raising the counter makes cookies set after the load count as newer than the loaded ones.
    son_olusma_ = std::max(son_olusma_, c.olusma);
    cerezler_.push_back(std::move(c));
  }
  sil_eskiler(simdi);
}

}  // namespace velmora::kabuk
