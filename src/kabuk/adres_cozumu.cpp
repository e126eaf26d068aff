/*
 * Splits an address into scheme, authority, path, query and fragment, works on those parts and
 * joins them again. adres_bilgisi reads its fields from one such split; goreli_coz splits base and
 * reference, picks each part from one of the two, cleans the path of dot segments and rejoins the
 * result. sorgu_degeri stands apart and walks a bare query text pair by pair. No state is kept
 * between calls, and apart from the scheme the split checks no characters.
 */
#include "kabuk/adres_cozumu.h"

#include <cctype>

#include "temel/metin.h"

namespace velmora::kabuk {
namespace {

// An optional that is set but empty is not the same as an absent one: "a?" has an empty sorgu and
// "a" has none, so birlestir writes the "?" back for the first alone.
struct Parcalar {
  std::optional<std::string> sema, yetki, sorgu, parca;
  std::string yol;
};

bool sema_karakteri(char c, bool ilk) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalpha(u)) return true;
  return !ilk && (std::isdigit(u) || c == '+' || c == '-' || c == '.');
}

// RFC 3986 appendix B, by hand.
Parcalar parcala(std::string_view s) {
  Parcalar p;
  // The first colon ends a scheme only if everything before it fits one. In "a/b:c" the slash
  // fails the test, so the whole text stays a path.
  const auto iki_nokta = s.find(':');
  if (iki_nokta != std::string_view::npos && iki_nokta > 0) {
    bool gecerli = true;
    for (std::size_t i = 0; i < iki_nokta; ++i) gecerli &= sema_karakteri(s[i], i == 0);
    if (gecerli) {
      p.sema = std::string(s.substr(0, iki_nokta));
      s.remove_prefix(iki_nokta + 1);
    }
  }
  // The fragment must be cut before the query, because it may itself hold a "?": "a#b?c" has the
  // fragment "b?c" and no query. Cutting both before the authority keeps "//h?x/y" from reading
  // "h?x" as the host.
  if (const auto d = s.find('#'); d != std::string_view::npos) {
    p.parca = std::string(s.substr(d + 1));
    s = s.substr(0, d);
  }
  if (const auto q = s.find('?'); q != std::string_view::npos) {
    p.sorgu = std::string(s.substr(q + 1));
    s = s.substr(0, q);
  }
  if (s.substr(0, 2) == "//") {
    s.remove_prefix(2);
    const auto e = s.find('/');
    p.yetki = std::string(s.substr(0, e));
    s = e == std::string_view::npos ? std::string_view() : s.substr(e);
  }
  p.yol = std::string(s);
  return p;
}

// Moves the path segment by segment from input to output, taking back the last output segment on
// "..". For "/a/b/../c" the output grows to "/a/b", shrinks to "/a" and ends as "/a/c". A ".."
// with nothing left to take back is dropped.
std::string noktalari_kaldir(std::string_view girdi) {
  std::string cikti;
  while (!girdi.empty()) {
    if (girdi.substr(0, 3) == "../") {
      girdi.remove_prefix(3);
    } else if (girdi.substr(0, 2) == "./") {
      girdi.remove_prefix(2);
    } else if (girdi.substr(0, 3) == "/./") {
      girdi.remove_prefix(2);
    } else if (girdi == "/.") {
      girdi = "/";
    } else if (girdi.substr(0, 4) == "/../" || girdi == "/..") {
      girdi = girdi.size() == 3 ? std::string_view("/") : girdi.substr(3);
      const auto son = cikti.rfind('/');
      cikti.erase(son == std::string::npos ? 0 : son);
    } else if (girdi == "." || girdi == "..") {
      girdi = {};
    } else {
      // The search starts behind a leading slash, so a segment moves together with its slash and
      // each round consumes at least one character; otherwise the loop would not end.
      const auto sonraki = girdi.find('/', girdi.front() == '/' ? 1 : 0);
      cikti.append(girdi.substr(0, sonraki));
      girdi = sonraki == std::string_view::npos ? std::string_view() : girdi.substr(sonraki);
    }
  }
  return cikti;
}

std::string birlestir(const Parcalar& p) {
  std::string r;
  if (p.sema) r += *p.sema + ":";
  if (p.yetki) r += "//" + *p.yetki;
  r += p.yol;
  if (p.sorgu) r += "?" + *p.sorgu;
  if (p.parca) r += "#" + *p.parca;
  return r;
}

int onaltilik(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> yuzde_coz(std::string_view s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      r += s[i];
      continue;
    }
    // Two more characters must follow the "%"; a cut-off escape such as "%4" fails the whole text.
    if (i + 2 >= s.size()) return std::nullopt;
    const int a = onaltilik(s[i + 1]), b = onaltilik(s[i + 2]);
    if (a < 0 || b < 0) return std::nullopt;
    r += static_cast<char>(a * 16 + b);
    i += 2;
  }
  return r;
}

}  // namespace

std::optional<AdresBilgisi> adres_bilgisi(std::string_view uri) {
  const Parcalar p = parcala(uri);
  if (!p.sema) return std::nullopt;
  AdresBilgisi a;
  a.sema = ascii_kucuk(*p.sema);
  if (p.yetki) {
    std::string_view y = *p.yetki;
    // User data ends at the last "@", so an "@" inside it does not become part of the host.
    if (const auto at = y.rfind('@'); at != std::string_view::npos) y.remove_prefix(at + 1);
    if (!y.empty() && y.front() == '[') {
      // The colons inside a bracketed IPv6 host are not port separators, so the cut is made after
      // "]".
      y = y.substr(0, y.find(']') == std::string_view::npos ? y.size() : y.find(']') + 1);
    } else if (const auto k = y.find(':'); k != std::string_view::npos) {
      y = y.substr(0, k);
    }
    a.konak = ascii_kucuk(std::string(y));
  }
  a.yol = p.yol.empty() ? "/" : p.yol;
  a.sorgu = p.sorgu.value_or("");
  return a;
}

std::optional<std::string> goreli_coz(std::string_view taban, std::string_view goreli) {
  const Parcalar t = parcala(taban);
  if (!t.sema) return std::nullopt;
  const Parcalar r = parcala(goreli);
  Parcalar h;
  h.parca = r.parca;
  if (r.sema) {
    h.sema = r.sema;
    h.yetki = r.yetki;
    h.yol = noktalari_kaldir(r.yol);
    h.sorgu = r.sorgu;
    return birlestir(h);
  }
  h.sema = t.sema;
  if (r.yetki) {
    h.yetki = r.yetki;
    h.yol = noktalari_kaldir(r.yol);
    h.sorgu = r.sorgu;
    return birlestir(h);
  }
  h.yetki = t.yetki;
  if (r.yol.empty()) {
    h.yol = t.yol;
    h.sorgu = r.sorgu ? r.sorgu : t.sorgu;
  } else {
    if (r.yol.front() == '/') {
      h.yol = noktalari_kaldir(r.yol);
    } else if (t.yetki && t.yol.empty()) {
      h.yol = noktalari_kaldir("/" + r.yol);
    } else {
      const auto son = t.yol.rfind('/');
      h.yol = noktalari_kaldir(
          (son == std::string::npos ? std::string() : t.yol.substr(0, son + 1)) + r.yol);
    }
    h.sorgu = r.sorgu;
  }
  return birlestir(h);
}

std::optional<std::string> sorgu_degeri(std::string_view sorgu, std::string_view ad) {
  std::optional<std::string> bulunan;
  while (true) {
    const auto amp = sorgu.find('&');
    const std::string_view cift = sorgu.substr(0, amp);
    if (!cift.empty()) {
      // A pair without "=" is a name with an empty value, so asking "x&y=1" for "x" gives an empty
      // text, not nothing.
      const auto esit = cift.find('=');
      auto a = yuzde_coz(cift.substr(0, esit));
      auto d = yuzde_coz(esit == std::string_view::npos ? std::string_view() : cift.substr(esit + 1));
      if (!a || !d) return std::nullopt;
      if (*a == ad) bulunan = std::move(*d);
    }
    if (amp == std::string_view::npos) break;
    sorgu.remove_prefix(amp + 1);
  }
  return bulunan;
}

}  // namespace velmora::kabuk
