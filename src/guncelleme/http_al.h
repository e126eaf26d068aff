#pragma once
// The updater's own HTTP GET: blocking (run it on the blocking pool), TLS
// verified, redirects followed over http and https only, the body bounded.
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
  std::size_t azami_boyut;              // a larger body fails the request
  std::chrono::seconds toplam_sure{0};  // 0: no overall limit (a stalled transfer still ends)
  std::optional<std::filesystem::path> ca_dosyasi;  // trust these CAs instead of the system's
};

struct HttpAlCevabi {
  long durum = 0;
  std::string govde;
};

// Fails (kind Ag) when no answer came or the body was too large; any status
// is an answer.
Sonuc<HttpAlCevabi> http_al(const HttpAlIstegi& istek);

}  // namespace velmora
