/*
 * Finds the version token in a trusted comment by walking its words once, and compares its value
 * with the announced version as plain text.
 */
#include "guncelleme/imza_surumu.h"

namespace velmora {
namespace {

constexpr std::string_view JETON = "surum:";

bool ayirici(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

Sonuc<std::optional<std::string>> imzali_surum(std::string_view yorum) {
  std::optional<std::string> surum;
  std::size_t i = 0;
  while (i < yorum.size()) {
    while (i < yorum.size() && ayirici(yorum[i])) ++i;
    std::size_t j = i;
    while (j < yorum.size() && !ayirici(yorum[j])) ++j;
    // After trailing separators this word is empty; it cannot start with the token, so the loop
    // simply ends.
    const std::string_view kelime = yorum.substr(i, j - i);
    i = j;
    if (!kelime.starts_with(JETON)) continue;
    if (surum) return hata(Hata::Tur::Gecersiz, "the trusted comment names two versions");
    const std::string_view deger = kelime.substr(JETON.size());
    if (deger.empty()) return hata(Hata::Tur::Gecersiz, "the trusted comment's version is empty");
    surum = std::string(deger);
  }
  return surum;
}

bool imza_surume_uyar(std::string_view guvenilir_yorum, std::string_view duyurulan) {
  const auto s = imzali_surum(guvenilir_yorum);
  // A comment that imzali_surum rejects counts as no match.
  return s && (!s.deger() || *s.deger() == duyurulan);
}

}  // namespace velmora
