// The page script added to every frame; its text is sayfa_yamasi_linux.js,
// embedded at build time.
#include "kabuk/gtk_ic_linux.h"

namespace velmora::kabuk {

extern const unsigned char GOMULU_SAYFA_YAMASI[];

const char* sayfa_yamasi() {
  return reinterpret_cast<const char*>(GOMULU_SAYFA_YAMASI);
}

}  // namespace velmora::kabuk
