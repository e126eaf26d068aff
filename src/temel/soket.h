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

}  // namespace velmora
