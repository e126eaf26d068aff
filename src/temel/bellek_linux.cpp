#include "temel/bellek.h"

#include <malloc.h>

namespace velmora {

void bellegi_ayarla() {
  // Bodies up to 16 MiB come from the heap instead of a fresh mapping each.
  mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
  // Up to 64 MiB of free memory at a heap's top stays mapped: the high-water
  // mark of a till's traffic, which the next request reuses.
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

}  // namespace velmora
