#pragma once
// Sockets of a library that hands its sockets to the program's event loop
// (libcurl): whether they can be read right now, and closing them.
#include <curl/curl.h>

#include <span>

namespace velmora {

struct SoketSorusu {
  curl_socket_t soket;
  bool okunur = false;  // the answer: data, an end or an error waits
};

// Looks at every socket at once without waiting. A socket with an error or
// a hang-up counts as readable: the next read tells what it is.
void soketleri_yokla(std::span<SoketSorusu> sorular);

void soketi_kapat(curl_socket_t soket);

// The handle the event loop waits on `soket` with. Where the loop can let
// go of a socket without closing it (Linux), the socket itself; where it
// cannot always (Windows' completion ports: not before 8.1, nor under
// wine), a duplicate of its own that the loop closes. CURL_SOCKET_BAD when
// none can be made.
curl_socket_t bekleme_tutamagi(curl_socket_t soket);

// Whether a wait for writing leaves the socket registered for writing until
// it is registered anew (Linux's edge-triggered epoll). Where it does not
// (Windows' completion ports), a handle is registered once for its life:
// the system refuses a second registration of the same socket.
bool yazma_kaydi_kalir();

}  // namespace velmora
