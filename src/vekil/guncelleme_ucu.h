#pragma once
// The update endpoints under /__masaustu/guncelleme: status, check, install.
// They are the first row of the router's local route table.
#include <asio/awaitable.hpp>
#include <memory>

#include "guncelleme/guncelleme.h"
#include "temel/http_tipleri.h"
#include "vekil/uygulama.h"

namespace velmora {

// The answer for a request whose path (query cut off) starts with
// "/__masaustu/guncelleme": a POST to exactly ".../kur" installs, a POST to
// anything starting with ".../denetle" checks first, everything else
// reports the status.
asio::awaitable<Yanit> guncelleme_ucu(Uygulama& uyg, const Istek& istek);

// What the update rules take from the application.
GuncellemeBaglami guncelleme_baglami(const Uygulama& uyg);

// The context for the periodic check, while the application lives.
GuncellemeKaynagi guncelleme_kaynagi(std::weak_ptr<Uygulama> uyg);

}  // namespace velmora
