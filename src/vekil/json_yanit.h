#pragma once
// Answers the program builds itself as JSON: compact, members in ascending
// byte order, UTF-8 unescaped, "content-type" JSON and "cache-control" no-store.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "temel/http_tipleri.h"

namespace velmora {

// nlohmann::json keeps object members in a std::map, so dump() already
// writes them in ascending byte order.
Yanit json_yanit(std::uint16_t durum, const nlohmann::json& govde);

// {"error": mesaj}
Yanit hata_yaniti(std::uint16_t durum, const std::string& mesaj);

// {"ok": true}
Yanit tamam_yaniti();

// The value, or null when there is none.
template <class T>
nlohmann::json secimli(const std::optional<T>& deger) {
  return deger ? nlohmann::json(*deger) : nlohmann::json(nullptr);
}

}  // namespace velmora
