#include <unistd.h>

#include "temel/soket.h"

namespace velmora {

void soketi_kapat(curl_socket_t soket) { ::close(soket); }

}  // namespace velmora
