#pragma once
// The updater's own HTTP GET: blocking (run it on the blocking pool), TLS
// verified, redirects followed over http and https only, the body bounded
// in size and in time. Not the proxy's client (vekil/istemci.h): that sits
// above this folder, and only sends to the configured server, unredirected.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "temel/hata.h"

namespace velmora {

struct HttpAlIstegi {
  std::string adres;
  std::string kabul;                    // the "accept" header
  std::size_t azami_boyut;              // a larger body (announced or received) fails the request
  std::chrono::seconds toplam_sure{0};  // 0: no fixed overall limit
  std::optional<std::filesystem::path> ca_dosyasi;  // trust these CAs instead of the system's
  // No byte for this long (before the answer or within the body) fails it.
  std::chrono::milliseconds durgunluk{std::chrono::seconds(30)};
  // With a rate: the whole answer must be in within `taban_sure` plus its
  // announced size (or, unannounced, `azami_boyut`) at this many bytes a
  // second, so a trickle that keeps the stall rule at bay still ends.
  std::size_t asgari_hiz = 0;
  std::chrono::milliseconds taban_sure{0};
  // The body goes into a private temporary file while it arrives and is read
  // back at its exact size at the end: a large body is held once, never in a
  // buffer that grows by doubling.
  bool gecici_dosyaya = false;
};

struct HttpAlCevabi {
  long durum = 0;
  std::string govde;
};

// Fails (kind Ag) when no answer came, the body was too large or too slow;
// any status is an answer.
Sonuc<HttpAlCevabi> http_al(const HttpAlIstegi& istek);

}  // namespace velmora
