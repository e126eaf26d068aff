#pragma once
// A harness's invariant: checked in every build type (NDEBUG does not turn it
// off), and a failure stops the run as a finding.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#define DENETLE(kosul)                                                                  \
  do {                                                                                  \
    if (!(kosul)) {                                                                     \
      std::fprintf(stderr, "%s:%d: denetim tutmadı: %s\n", __FILE__, __LINE__, #kosul); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (false)

namespace velmora::fuzz {

inline std::string_view metin(const unsigned char* veri, std::size_t boyut) {
  return {reinterpret_cast<const char*>(veri), boyut};
}

// Cuts the input at line feeds: how a harness with several texts reads them.
inline std::vector<std::string_view> satirlara_bol(std::string_view s) {
  std::vector<std::string_view> r;
  for (;;) {
    const auto lf = s.find('\n');
    r.push_back(s.substr(0, lf));
    if (lf == std::string_view::npos) return r;
    s.remove_prefix(lf + 1);
  }
}

}  // namespace velmora::fuzz
