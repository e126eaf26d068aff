#pragma once
// The update endpoints under /__masaustu/guncelleme: status, check, install.
// The scheme-request task asks them before the router runs.
#include <asio/awaitable.hpp>
#include <memory>

#include "temel/http_tipleri.h"
#include "vekil/uygulama.h"

namespace velmora {

// The answer for a request whose path (query cut off) starts with
// "/__masaustu/guncelleme": a POST to exactly ".../kur" installs, a POST to
// anything starting with ".../denetle" checks first, everything else
// reports the status.
asio::awaitable<Yanit> guncelleme_ucu(std::shared_ptr<Uygulama> uyg, const Istek& istek);

}  // namespace velmora
