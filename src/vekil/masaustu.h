#pragma once
// The desktop endpoints under /__masaustu/ (all but the update ones): each
// gives a complete JSON answer. The router decides which request reaches
// which; blocking device work runs on the runtime's blocking pool.
#include <asio/awaitable.hpp>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "temel/http_tipleri.h"
#include "vekil/fis_istegi.h"
#include "vekil/uygulama.h"

namespace velmora {

// Any method on a path beginning with "/__masaustu/durum": version and
// whether the server answered last time.
asio::awaitable<Yanit> durum_ucu(Uygulama& uyg, const Istek& istek);

// "/__masaustu/seri": POST changes the reader settings first; every method
// answers the reader status.
asio::awaitable<Yanit> seri_ucu(Uygulama& uyg, const Istek& istek);

// "/__masaustu/yazicilar", any method.
asio::awaitable<Yanit> yazicilar_ucu(Uygulama& uyg, const Istek& istek);

// POST "/__masaustu/yazdir".
asio::awaitable<Yanit> yazdir_ucu(Uygulama& uyg, const Istek& istek);

}  // namespace velmora
