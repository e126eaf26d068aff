#pragma once
// Whether sockets can be read or written right now, without waiting. An
// event loop whose wake-ups only tell of changes (edge-triggered, as asio's
// are on Linux) asks this right after it starts a wait, so readiness that
// came before the wait is not missed.
#include <curl/curl.h>

#include <span>

namespace velmora {

struct SoketSorusu {
  curl_socket_t soket;
  bool okuma = false;  // asked
  bool yazma = false;
  bool okunur = false;  // answered
  bool yazilir = false;
};

// Fills in `okunur`/`yazilir` of every question. An error or a hang-up
// counts as ready: the next read or write tells what it is.
void soketleri_yokla(std::span<SoketSorusu> sorular);

}  // namespace velmora
