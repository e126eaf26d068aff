#pragma once
// Closing a socket, for a library that lets its user close its sockets
// (libcurl, so the event loop can let go of a socket before it closes).
#include <curl/curl.h>

namespace velmora {

void soketi_kapat(curl_socket_t soket);

}  // namespace velmora
