/*
 * Polls chunks of up to 32 sockets with a zero timeout, requesting only the directions each
 * question asks for and answering only those.
 */
#include <poll.h>

#include <array>

#include "temel/soket_yoklama.h"

namespace velmora {

void soketleri_yokla(std::span<SoketSorusu> sorular) {
  constexpr std::size_t PARCA = 32;
  for (std::size_t bas = 0; bas < sorular.size(); bas += PARCA) {
    const auto parca = sorular.subspan(bas, std::min(PARCA, sorular.size() - bas));
    std::array<pollfd, PARCA> p{};
    for (std::size_t i = 0; i < parca.size(); ++i) {
      p[i].fd = parca[i].soket;
      p[i].events = static_cast<short>((parca[i].okuma ? POLLIN : 0) | (parca[i].yazma ? POLLOUT : 0));
    }
    if (::poll(p.data(), parca.size(), 0) <= 0) continue;
    for (std::size_t i = 0; i < parca.size(); ++i) {
      // An error readies just the asked directions: with only `yazma` set, POLLHUP gives `yazilir`
      // true and `okunur` false.
      const bool hata = p[i].revents & (POLLERR | POLLHUP | POLLNVAL);
      parca[i].okunur = parca[i].okuma && ((p[i].revents & POLLIN) || hata);
      parca[i].yazilir = parca[i].yazma && ((p[i].revents & POLLOUT) || hata);
    }
  }
}

}  // namespace velmora
