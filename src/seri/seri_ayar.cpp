#include "seri/seri_ayar.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "temel/metin.h"

namespace velmora {
namespace {

// "COM" followed by a decimal number from 1 to 256: digits only (one "+"
// directly after COM allowed), at most 65535 when read, leading zeros allowed.
bool com_adi_gecerli(std::string_view ad) {
  if (!baslar(ad, "COM") || ad.size() < 4) return false;
  std::string_view sayi = ad.substr(3);
  if (sayi.front() == '+') sayi.remove_prefix(1);
  if (sayi.empty()) return false;
  std::uint32_t deger = 0;
  for (char c : sayi) {
    if (c < '0' || c > '9') return false;
    deger = deger * 10 + static_cast<std::uint32_t>(c - '0');
    if (deger > 65535) return false;
  }
  return deger >= 1 && deger <= 256;
}

// An absolute path under /dev/ that cannot climb out of it and has no
// control characters (a NUL would cut the path short at open()).
bool aygit_yolu_gecerli(std::string_view yol) {
  if (!baslar(yol, "/dev/") || yol.size() <= 5 || yol.size() > EN_UZUN_AYGIT_YOLU) return false;
  if (yol.find("..") != std::string_view::npos) return false;
  return std::none_of(yol.begin(), yol.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

}  // namespace

bool dogrula(const SeriAyar& ayar, PortKurali kural) {
  const bool port_gecerli =
      ayar.port.empty() ||
      (kural == PortKurali::Com ? com_adi_gecerli(ayar.port) : aygit_yolu_gecerli(ayar.port));
  const bool hiz_gecerli = std::find(HIZLAR.begin(), HIZLAR.end(), ayar.hiz) != HIZLAR.end();
  return port_gecerli && hiz_gecerli;
}

std::optional<SeriAyar> seri_ayar_oku(std::string_view metin) {
  // nlohmann keeps the last of repeated members; the callback notices them.
  std::set<std::string> gorulen;
  bool yinelenen = false;
  const auto geri_cagri = [&](int derinlik, nlohmann::json::parse_event_t olay,
                              nlohmann::json& deger) {
    if (derinlik == 1 && olay == nlohmann::json::parse_event_t::key) {
      if (!gorulen.insert(deger.get<std::string>()).second) yinelenen = true;
    }
    return true;
  };
  const auto j = nlohmann::json::parse(metin.begin(), metin.end(), geri_cagri, false);
  if (j.is_discarded() || yinelenen || !j.is_object()) return std::nullopt;

  const auto port = j.find("port");
  const auto hiz = j.find("hiz");
  if (port == j.end() || hiz == j.end() || !port->is_string()) return std::nullopt;
  std::uint32_t hiz_degeri;
  if (hiz->is_number_unsigned()) {
    const auto v = hiz->get<std::uint64_t>();
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    hiz_degeri = static_cast<std::uint32_t>(v);
  } else if (hiz->is_number_integer()) {
    const auto v = hiz->get<std::int64_t>();
    if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    hiz_degeri = static_cast<std::uint32_t>(v);
  } else {
    return std::nullopt;
  }
  return SeriAyar{port->get<std::string>(), hiz_degeri};
}

std::string seri_ayar_metni(const SeriAyar& ayar) {
  return nlohmann::json{{"hiz", ayar.hiz}, {"port", ayar.port}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace velmora
