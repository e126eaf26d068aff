#pragma once
// Which writes may wait in the outbox, what is kept of them, and the page's
// answer when one is stored.
#include <asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "depo/kuyruk.h"
#include "temel/http_tipleri.h"
#include "vekil/istemci.h"
#include "vekil/uygulama.h"

namespace velmora {

inline constexpr std::string_view KUYRUK_BASLIGI = "x-velmora-kuyruk";
inline constexpr std::string_view ANAHTAR_BASLIGI = "idempotency-key";

// A write (POST, PUT, PATCH, DELETE) whose first "x-velmora-kuyruk" is "1".
bool kuyruga_uygun(const Istek& istek);

// For an opted-in write `istek`, once its outgoing form `giden` is complete:
// takes "x-velmora-kuyruk" out of `giden` (the header is meant for the
// program alone), adds "idempotency-key" (the page's own, else a fresh UUID
// v4), and gives the entry that is stored if no answer comes: `giden`'s
// headers without "origin" and without the session, which is kept apart.
KuyrukKaydi kuyruk_kaydi_hazirla(HttpIstegi& giden, const Istek& istek);

// Stores the entry (on the blocking pool) and answers the page: 202
// {"id","kuyrukta":true} with "x-velmora-kuyruk" once it is on disk, else
// 507 {"error":"Satış kuyruğa alınamadı","neden":…}.
asio::awaitable<Yanit> kuyruga_al(Uygulama& uyg, KuyrukKaydi kayit);

// The request that replays a stored entry: its path, headers and body, its
// own session, "origin" for the current server.
HttpIstegi tekrar_istegi(const Uygulama& uyg, const KuyrukKaydi& kayit);

// A "cookie" value as built for the server, split into the page's cookies
// (nothing when none) and the session's value (empty when none).
std::pair<std::optional<std::string>, std::string> cerezi_ayir(std::string_view cerez);

}  // namespace velmora
