/*
 * Linux answers: connect by IP address, allow HTTP/2, expect unknown CAs refused.
 */
#include "ortak/tls_ortami.h"

namespace velmora::test {

std::string tls_makine_adi() {
  return "127.0.0.1";
}

bool tls_http2_var() {
  return true;
}

bool tls_sistem_dogrular() {
  return true;
}

}  // namespace velmora::test
