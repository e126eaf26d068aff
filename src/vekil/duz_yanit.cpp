/*
 * Builds a short text answer marked no-store, taking over the text it is given.
 */
#include "vekil/duz_yanit.h"

#include <utility>

namespace velmora {

Yanit duz_yanit(std::uint16_t durum, std::string metin) {
  return Yanit{durum,
               {{"content-type", "text/plain; charset=utf-8"}, {"cache-control", "no-store"}},
               std::move(metin)};
}

}  // namespace velmora
