#pragma once
// The update endpoints under /__masaustu/guncelleme: status, check, install.
// The scheme-request task asks them before the router runs.
#include <asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string_view>

#include "lib/http_tipleri.h"
#include "vekil/uygulama.h"

namespace velmora {

// The URI's path without query or fragment; empty when the URI has none.
std::string_view uri_yolu(std::string_view uri);

// The answer for an update request, or nothing when the request's path
// (query cut off) does not start with "/__masaustu/guncelleme" and the
// router must answer instead.
asio::awaitable<std::optional<Yanit>> guncelleme_ucu(std::shared_ptr<Uygulama> uyg,
                                                     const Istek& istek);

}  // namespace velmora
