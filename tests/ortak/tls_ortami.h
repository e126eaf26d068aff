#pragma once
// What the HTTP stack under test offers: the tests' expectations follow it.
// wine's TLS layer speaks HTTP/1.1 only, matches a certificate by name,
// never by IP address, and, given no CA file, trusts any certificate
// (curl leaves that check to the system there); Windows' curl is built
// without brotli.
#include <curl/curl.h>

#include <string>
#include <vector>

namespace velmora::test {

// The host name a TLS test server is reached by (its certificate names
// both 127.0.0.1 and localhost). One implementation file per OS.
std::string tls_makine_adi();
// Whether TLS connections may speak HTTP/2.
bool tls_http2_var();
// Whether the system refuses a certificate of an unknown CA when the
// client names no CA file of its own.
bool tls_sistem_dogrular();

// The content codings the client asks for, in its order.
inline std::vector<std::string> istemci_kodlamalari() {
  std::vector<std::string> k = {"gzip", "deflate"};
  if (curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_BROTLI) k.push_back("br");
  return k;
}

inline std::string accept_encoding() {
  std::string r;
  for (const auto& k : istemci_kodlamalari()) r += (r.empty() ? "" : ",") + k;
  return r;
}

}  // namespace velmora::test
