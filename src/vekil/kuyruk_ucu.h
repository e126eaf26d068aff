#pragma once
// The outbox's desktop endpoints; the router's local-route table sends
// requests here.
#include <asio/awaitable.hpp>
#include <string_view>

#include "temel/http_tipleri.h"
#include "vekil/uygulama.h"

namespace velmora {

inline constexpr std::string_view REDDEDILEN_ON_EKI = "/__masaustu/kuyruk/reddedilen/";

// GET "/__masaustu/kuyruk": {"bekleyen","reddedilen":[…],"sonDeneme","sonHata"}.
asio::awaitable<Yanit> kuyruk_ucu(Uygulama& uyg, const Istek& istek);

// POST "/__masaustu/kuyruk/gonder": starts a pass now; answers at once.
asio::awaitable<Yanit> kuyruk_gonder_ucu(Uygulama& uyg, const Istek& istek);

// DELETE "/__masaustu/kuyruk/reddedilen/<id>": removes one rejected entry.
asio::awaitable<Yanit> reddedilen_sil_ucu(Uygulama& uyg, const Istek& istek);

}  // namespace velmora
