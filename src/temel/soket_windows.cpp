#include <winsock2.h>

#include "temel/soket.h"

namespace velmora {

void soketi_kapat(curl_socket_t soket) { ::closesocket(soket); }

}  // namespace velmora
