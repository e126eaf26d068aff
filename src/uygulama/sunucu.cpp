/*
 * Chooses the server's base address; the built-in default loses its trailing slashes too, so a
 * path starting with "/" can follow directly.
 */
#include "uygulama/sunucu.h"

#include "temel/metin.h"
#include "yapi_ayarlari.h"

namespace velmora {

std::string sunucu_sec(std::optional<std::string_view> ortam_degeri) {
  std::string secilen = yapi::VARSAYILAN_SUNUCU;
  if (ortam_degeri && utf8_gecerli(*ortam_degeri) && baslar(*ortam_degeri, "http")) {
    secilen = std::string(*ortam_degeri);
  }
  while (!secilen.empty() && secilen.back() == '/') secilen.pop_back();
  return secilen;
}

}  // namespace velmora
