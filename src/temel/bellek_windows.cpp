#include "temel/bellek.h"

namespace velmora {

// The Windows heap keeps freed blocks for reuse on its own.
void bellegi_ayarla() {}

}  // namespace velmora
