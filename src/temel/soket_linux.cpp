/*
 * Answers the readability question with zero-timeout poll calls over chunks of up to 64 sockets,
 * so the pollfd array stays on the stack whatever the span's length.
 */
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "temel/soket.h"

namespace velmora {

void soketleri_yokla(std::span<SoketSorusu> sorular) {
  constexpr std::size_t PARCA = 64;
  for (std::size_t bas = 0; bas < sorular.size(); bas += PARCA) {
    const auto parca = sorular.subspan(bas, std::min(PARCA, sorular.size() - bas));
    std::array<pollfd, PARCA> p{};
    for (std::size_t i = 0; i < parca.size(); ++i) p[i] = {parca[i].soket, POLLIN, 0};
    const bool var = ::poll(p.data(), parca.size(), 0) > 0;
    for (std::size_t i = 0; i < parca.size(); ++i) {
      // POLLERR, POLLHUP and POLLNVAL arrive without being requested. When poll returns 0 or
      // fails, `var` is false and the whole chunk reads as not readable.
      parca[i].okunur = var && (p[i].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL));
    }
  }
}

void soketi_kapat(curl_socket_t soket) {
  ::close(soket);
}

curl_socket_t bekleme_tutamagi(curl_socket_t soket) {
  return soket;
}

bool yazma_kaydi_kalir() {
  return true;
}

}  // namespace velmora
