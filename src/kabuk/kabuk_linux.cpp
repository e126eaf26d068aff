/*
 * Makes GtkKabuk the shell that platform_kabugu() hands out; the caller owns it.
 */
#include "kabuk/gtk_kabuk_linux.h"

namespace velmora::kabuk {

std::unique_ptr<Kabuk> platform_kabugu() {
  return std::make_unique<GtkKabuk>();
}

}  // namespace velmora::kabuk
