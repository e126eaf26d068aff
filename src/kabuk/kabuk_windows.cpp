/*
 * Makes WebView2Kabuk the shell that platform_kabugu() hands out; the caller owns it.
 */
#include "kabuk/webview2_kabuk_windows.h"

namespace velmora::kabuk {

std::unique_ptr<Kabuk> platform_kabugu() {
  return std::make_unique<WebView2Kabuk>();
}

}  // namespace velmora::kabuk
