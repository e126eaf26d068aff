/*
 * Parses semantic versions strictly and puts them in a total order. surum_coz cuts the text from
 * the back, build part first, then pre-release, then the three numbers, and gives nothing at the
 * first flaw. surum_karsilastir relies on the identifiers having passed that parsing, and unlike
 * the Semantic Versioning precedence rules it also lets build parts decide.
 */
#include "guncelleme/surum.h"

#include <algorithm>

namespace velmora {
namespace {

bool rakam_mi(char c) {
  return c >= '0' && c <= '9';
}

// True for an empty text as well, so sayi_coz tests for that separately.
bool hepsi_rakam(std::string_view s) {
  return std::all_of(s.begin(), s.end(), rakam_mi);
}

bool tanimlayici_karakteri(char c) {
  return rakam_mi(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::optional<std::uint64_t> sayi_coz(std::string_view s) {
  if (s.empty() || !hepsi_rakam(s)) return std::nullopt;
  if (s.size() > 1 && s[0] == '0') return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    const auto r = static_cast<std::uint64_t>(c - '0');
    // Checks before multiplying, so n * 10 + r cannot wrap. With n = 1844674407370955161, a next
    // digit of 5 gives exactly UINT64_MAX and passes, while 6 lowers the bound to
    // 1844674407370955160 and is refused.
    if (n > (UINT64_MAX - r) / 10) return std::nullopt;
    n = n * 10 + r;
  }
  return n;
}

std::optional<std::vector<std::string>> tanimlayicilar(std::string_view s, bool on_surum) {
  std::vector<std::string> r;
  for (;;) {
    const auto nokta = s.find('.');
    const std::string_view parca = s.substr(0, nokta);
    // An empty part is refused, which covers an empty list, a doubled dot and a dot at either end.
    if (parca.empty() || !std::all_of(parca.begin(), parca.end(), tanimlayici_karakteri)) {
      return std::nullopt;
    }
    // Numeric pre-release identifiers must not have leading zeros; build ones may.
    if (on_surum && hepsi_rakam(parca) && !sayi_coz(parca)) return std::nullopt;
    r.emplace_back(parca);
    if (nokta == std::string_view::npos) return r;
    s.remove_prefix(nokta + 1);
  }
}

int isaret(int n) {
  return (n > 0) - (n < 0);
}

// Numeric identifiers compare by value (then by written length, which only
// matters for build parts with leading zeros) and rank below alphanumeric
// ones, which compare in ASCII order. A shorter list that is a prefix of a
// longer one ranks below it.
int listeleri_karsilastir(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const bool sa = hepsi_rakam(a[i]), sb = hepsi_rakam(b[i]);
    if (sa && sb) {
      // Comparing digits as text avoids any overflow. Without leading zeros the longer number is
      // the larger, so "10" ranks above "9"; "007" and "7" tie by value, and the written length
      // then puts "007" higher. For all zeros the search finds nothing, and min turns that into an
      // empty rest.
      const auto ilk_a = std::min(a[i].find_first_not_of('0'), a[i].size());
      const auto ilk_b = std::min(b[i].find_first_not_of('0'), b[i].size());
      const std::string_view da = std::string_view(a[i]).substr(ilk_a);
      const std::string_view db = std::string_view(b[i]).substr(ilk_b);
      if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
      if (int c = da.compare(db)) return isaret(c);
      if (a[i].size() != b[i].size()) return a[i].size() < b[i].size() ? -1 : 1;
    } else if (sa != sb) {
      return sa ? -1 : 1;
    } else if (int c = a[i].compare(b[i])) {
      return isaret(c);
    }
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

std::optional<AnlamsalSurum> surum_coz(std::string_view metin) {
  AnlamsalSurum s;
  // The plus sign goes first because a build part may contain hyphens: in "1.2.3+a-b" the hyphen
  // belongs to the build, not to a pre-release.
  if (const auto arti = metin.find('+'); arti != std::string_view::npos) {
    auto yapi = tanimlayicilar(metin.substr(arti + 1), false);
    if (!yapi) return std::nullopt;
    s.yapi = std::move(*yapi);
    metin = metin.substr(0, arti);
  }
  if (const auto tire = metin.find('-'); tire != std::string_view::npos) {
    auto on = tanimlayicilar(metin.substr(tire + 1), true);
    if (!on) return std::nullopt;
    s.on_surum = std::move(*on);
    metin = metin.substr(0, tire);
  }
  std::uint64_t* alanlar[] = {&s.ana, &s.ara, &s.yama};
  for (int i = 0; i < 3; ++i) {
    const auto nokta = metin.find('.');
    if ((i < 2) == (nokta == std::string_view::npos)) return std::nullopt;
    auto n = sayi_coz(metin.substr(0, nokta));
    if (!n) return std::nullopt;
    *alanlar[i] = *n;
    if (i < 2) metin.remove_prefix(nokta + 1);
  }
  return s;
}

int surum_karsilastir(const AnlamsalSurum& a, const AnlamsalSurum& b) {
  if (a.ana != b.ana) return a.ana < b.ana ? -1 : 1;
  if (a.ara != b.ara) return a.ara < b.ara ? -1 : 1;
  if (a.yama != b.yama) return a.yama < b.yama ? -1 : 1;
  // A pre-release ranks below its release, while a build part ranks above none: 1.0.0-rc.1 < 1.0.0
  // < 1.0.0+1.
  if (a.on_surum.empty() != b.on_surum.empty()) return a.on_surum.empty() ? 1 : -1;
  if (int c = listeleri_karsilastir(a.on_surum, b.on_surum)) return c;
  if (a.yapi.empty() != b.yapi.empty()) return a.yapi.empty() ? -1 : 1;
  return listeleri_karsilastir(a.yapi, b.yapi);
}

}  // namespace velmora
