/*
 * Does the socket work through Winsock: WSAPoll without waiting, in chunks of up to 64 from a
 * stack array, and a second descriptor for the event loop to wait on.
 */
#include <winsock2.h>

#include <algorithm>
#include <array>

#include "temel/soket.h"

namespace velmora {

void soketleri_yokla(std::span<SoketSorusu> sorular) {
  constexpr std::size_t PARCA = 64;
  for (std::size_t bas = 0; bas < sorular.size(); bas += PARCA) {
    const auto parca = sorular.subspan(bas, std::min(PARCA, sorular.size() - bas));
    std::array<WSAPOLLFD, PARCA> p{};
    for (std::size_t i = 0; i < parca.size(); ++i) p[i] = {parca[i].soket, POLLRDNORM, 0};
    const bool var = ::WSAPoll(p.data(), static_cast<ULONG>(parca.size()), 0) > 0;
    for (std::size_t i = 0; i < parca.size(); ++i) {
      parca[i].okunur = var && (p[i].revents & (POLLRDNORM | POLLERR | POLLHUP | POLLNVAL));
    }
  }
}

void soketi_kapat(curl_socket_t soket) {
  ::closesocket(soket);
}

curl_socket_t bekleme_tutamagi(curl_socket_t soket) {
  WSAPROTOCOL_INFOW bilgi{};
  // Duplicating for the current process only fills `bilgi`; the descriptor itself comes from
  // WSASocketW below. Both then refer to one underlying socket, which lives until the last of them
  // is closed.
  if (::WSADuplicateSocketW(soket, ::GetCurrentProcessId(), &bilgi) != 0) return CURL_SOCKET_BAD;
  // FROM_PROTOCOL_INFO takes family, type and protocol from `bilgi`.
  const SOCKET kopya = ::WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO,
                                    &bilgi, 0, WSA_FLAG_OVERLAPPED);
  return kopya == INVALID_SOCKET ? CURL_SOCKET_BAD : kopya;
}

bool yazma_kaydi_kalir() {
  return false;
}

}  // namespace velmora
