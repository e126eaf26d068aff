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

// A print job's data holds at most this many bytes.
inline constexpr std::size_t FIS_SINIRI = 262144;

struct FisIstegi {
  std::string yazici;
  std::string veri;
};

// Reads a print request body: "yazici" trimmed and not empty, "veri" strict
// Base64 of 1 to FIS_SINIRI bytes. Nothing when it is not such a request.
std::optional<FisIstegi> fis_istegini_oku(std::string_view govde);

// Standard-alphabet Base64 with canonical "=" padding, nothing else: no line
// breaks, no URL-safe letters, no leftover bits. Nothing on any fault or when
// the result would exceed `sinir` bytes.
std::optional<std::string> base64_coz_kati(std::string_view metin, std::size_t sinir);

}  // namespace velmora
