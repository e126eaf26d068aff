#include "ortak/tls_ortami.h"

namespace velmora::test {

// wine's TLS layer matches names only, offers no ALPN for HTTP/2, and
// does not check the chain curl leaves to it when no CA file is given.
std::string tls_makine_adi() {
  return "localhost";
}

bool tls_http2_var() {
  return false;
}

bool tls_sistem_dogrular() {
  return false;
}

}  // namespace velmora::test
