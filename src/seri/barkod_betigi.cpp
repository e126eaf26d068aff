#include "seri/barkod_betigi.h"

#include <nlohmann/json.hpp>

namespace velmora {
namespace {

// JSON allows U+2028 and U+2029 raw in strings; older script engines end a
// line there. The escaped form is the same string to the page.
std::string satir_ayiricilarini_kac(std::string s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 3, "\xE2\x80\xA8") == 0) {
      r += "\\u2028";
      i += 2;
    } else if (s.compare(i, 3, "\xE2\x80\xA9") == 0) {
      r += "\\u2029";
      i += 2;
    } else {
      r.push_back(s[i]);
    }
  }
  return r;
}

}  // namespace

std::string barkod_betigi(std::string_view tarama) {
  const std::string literal =
      satir_ayiricilarini_kac(nlohmann::json(std::string(tarama))
                                  .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  return "window.dispatchEvent(new CustomEvent('velmora-barkod',{detail:" + literal + "}))";
}

}  // namespace velmora
