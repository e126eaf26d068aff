#pragma once
// The program's own short text answers.
#include <cstdint>
#include <string>

#include "temel/http_tipleri.h"

namespace velmora {

// A "text/plain; charset=utf-8" answer that is never stored.
Yanit duz_yanit(std::uint16_t durum, std::string metin);

}  // namespace velmora
