#pragma once
// Forwarding one request of the web view to the server and turning the
// server's answer into the web view's answer.
#include <asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temel/http_tipleri.h"
#include "vekil/konum.h"
#include "vekil/uygulama.h"
#include "vekil/yonlendirici.h"

namespace velmora {

// The headers of the web view's request that go upstream, in order.
std::vector<Baslik> giden_basliklar(const std::vector<Baslik>& basliklar);

// Whether an answer header of the server may reach the web view.
bool gelen_baslik_gecer(std::string_view ad);

asio::awaitable<Yanit> ilet(Uygulama& uyg, const Istek& istek, const Yonlendirme& y);

}  // namespace velmora
