/*
 * Splits the reasons at commas, trims the spaces around each and reports not ready at the first
 * one that stops printing; a queue that refuses jobs is not ready whatever its reasons.
 */
#include "yazici/cups_hazir.h"

#include <array>

namespace velmora {
namespace {

// Paper out, paper jam, door open, whatever the severity suffix says.
constexpr std::array<std::string_view, 4> DURDURAN = {"media-empty", "media-needed", "media-jam",
                                                      "door-open"};

std::string_view sonekini_at(std::string_view neden) {
  for (std::string_view sonek : {"-report", "-warning", "-error"}) {
    if (neden.ends_with(sonek)) return neden.substr(0, neden.size() - sonek.size());
  }
  return neden;
}

bool durduran_neden_mi(std::string_view neden) {
  // The bare "offline" is not in DURDURAN, so "offline-report" must match before its suffix goes;
  // "offline-warning" does not stop the queue. By the stem, "media-jam-warning" stops it and
  // "toner-low-warning" does not.
  if (neden == "offline-report" || neden.ends_with("-error")) return true;
  const std::string_view kok = sonekini_at(neden);
  for (std::string_view d : DURDURAN) {
    if (kok == d) return true;
  }
  return false;
}

}  // namespace

bool cups_hazir_mi(std::string_view nedenler, bool kabul_ediyor) {
  if (!kabul_ediyor) return false;
  while (!nedenler.empty()) {
    const auto virgul = nedenler.find(',');
    std::string_view neden = nedenler.substr(0, virgul);
    while (!neden.empty() && neden.front() == ' ') neden.remove_prefix(1);
    while (!neden.empty() && neden.back() == ' ') neden.remove_suffix(1);
    if (durduran_neden_mi(neden)) return false;
    if (virgul == std::string_view::npos) break;
    nedenler.remove_prefix(virgul + 1);
  }
  return true;
}

}  // namespace velmora
