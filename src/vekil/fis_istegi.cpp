/*
 * Turns a print request's JSON body into the trimmed `yazici` text and the decoded bytes of
 * `veri`. base64_coz_kati bounds the size before it decodes, and faulty input gives nullopt, not a
 * partly filled request.
 */
#include "vekil/fis_istegi.h"

#include <nlohmann/json.hpp>

#include "temel/base64.h"
#include "temel/unicode.h"

namespace velmora {

std::optional<std::string> base64_coz_kati(std::string_view metin, std::size_t sinir) {
  // The estimate counts padding as data, up to 2 bytes too many, hence `sinir + 2`: for 262144
  // bytes the text has 87382 groups, estimated as 262146. The exact size is checked after
  // decoding.
  if (metin.size() % 4 != 0 || metin.size() / 4 * 3 > sinir + 2) return std::nullopt;
  auto bayt = base64_coz(metin);
  if (!bayt || bayt->size() > sinir) return std::nullopt;
  // Only the canonical text of these bytes is accepted.
  if (base64_kodla(*bayt) != metin) return std::nullopt;
  return bayt;
}

std::optional<FisIstegi> fis_istegini_oku(std::string_view govde) {
  // Not JSON counts as null: every member then reads as empty.
  const auto j = nlohmann::json::parse(govde.begin(), govde.end(), nullptr, false);
  const auto metin_uyesi = [&](const char* ad) -> std::optional<std::string> {
    if (!j.is_object()) return std::nullopt;
    const auto it = j.find(ad);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };

  FisIstegi istek;
  istek.yazici = unicode_bosluk_kirp(metin_uyesi("yazici").value_or(""));
  const auto veri = metin_uyesi("veri");
  if (istek.yazici.empty() || !veri) return std::nullopt;
  auto cozulmus = base64_coz_kati(*veri, FIS_SINIRI);
  if (!cozulmus || cozulmus->empty()) return std::nullopt;
  istek.veri = std::move(*cozulmus);
  return istek;
}

}  // namespace velmora
