#include <sodium.h>

#include <nlohmann/json.hpp>

#include "lib/unicode.h"
#include "vekil/masaustu.h"

namespace velmora {

std::optional<std::string> base64_coz_kati(std::string_view metin, std::size_t sinir) {
  if (metin.size() % 4 != 0) return std::nullopt;
  const std::size_t en_cok = metin.size() / 4 * 3;
  if (en_cok > sinir + 2) return std::nullopt;  // bounded before any work
  std::string cikti(en_cok, '\0');
  std::size_t uzunluk = 0;
  // No ignored characters and no end pointer: the whole text must decode.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(cikti.data()), cikti.size(), metin.data(),
                        metin.size(), nullptr, &uzunluk, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  cikti.resize(uzunluk);
  if (cikti.size() > sinir) return std::nullopt;
  // Only the canonical text of these bytes is accepted.
  std::string geri(sodium_base64_ENCODED_LEN(cikti.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(geri.data(), geri.size(), reinterpret_cast<const unsigned char*>(cikti.data()),
                    cikti.size(), sodium_base64_VARIANT_ORIGINAL);
  geri.resize(geri.size() - 1);  // the NUL
  if (geri != metin) return std::nullopt;
  return cikti;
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
  istek.yazici = bosluklari_kirp(metin_uyesi("yazici").value_or(""));
  const auto veri = metin_uyesi("veri");
  if (istek.yazici.empty() || !veri) return std::nullopt;
  auto cozulmus = base64_coz_kati(*veri, FIS_SINIRI);
  if (!cozulmus || cozulmus->empty()) return std::nullopt;
  istek.veri = std::move(*cozulmus);
  return istek;
}

}  // namespace velmora
