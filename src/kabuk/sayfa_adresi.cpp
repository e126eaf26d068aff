/*
 * Translates addresses between the two roots by swapping the prefix and keeping path, query and
 * fragment as they are. A root matches only when it is the whole authority.
 */
#include "kabuk/sayfa_adresi.h"

#include "temel/metin.h"

namespace velmora::kabuk {
namespace {

// What follows `kok` in `adres` when it is the whole authority: the end, or
// a path, query or fragment.
std::optional<std::string_view> kokten_sonra(std::string_view adres, std::string_view kok) {
  // Only the root is lowered for the comparison, so the path keeps its case.
  if (adres.size() < kok.size() || ascii_kucuk(adres.substr(0, kok.size())) != kok) {
    return std::nullopt;
  }
  std::string_view kalan = adres.substr(kok.size());
  // With port 8080 this leaves "80/", which the next test refuses.
  if (kalan.substr(0, 3) == ":80") kalan.remove_prefix(3);
  if (!kalan.empty() && kalan.front() != '/' && kalan.front() != '?' && kalan.front() != '#') {
    return std::nullopt;
  }
  return kalan;
}

}  // namespace

std::optional<std::string> sema_bicimi(std::string_view sayfa_adresi) {
  auto kalan = kokten_sonra(sayfa_adresi, SAYFA_KOKU);
  if (!kalan) return std::nullopt;
  return std::string(SEMA_KOKU).append(*kalan);
}

std::string sayfa_bicimi(std::string_view sema_adresi) {
  // Compared exactly, unlike the page form: the scheme's root must be in lower case.
  if (sema_adresi.substr(0, SEMA_KOKU.size()) != SEMA_KOKU) return std::string(sema_adresi);
  std::string_view kalan = sema_adresi.substr(SEMA_KOKU.size());
  if (!kalan.empty() && kalan.front() != '/' && kalan.front() != '?' && kalan.front() != '#') {
    return std::string(sema_adresi);
  }
  return std::string(SAYFA_KOKU).append(kalan);
}

}  // namespace velmora::kabuk
