// Which addresses of the scheme the program answers, and the path that is
// forwarded for them. Plain functions: no runtime, no network.
#include <string>
#include <string_view>

#include "vekil/istek_yolu.h"

namespace velmora {

namespace {

constexpr std::string_view ONEK = "velmora://localhost";

// What follows "velmora://localhost" in an address the scheme task accepts;
// nothing for any other address, so that no part of it can become a path.
std::string_view yol_ve_sonrasi(std::string_view uri) {
  return sema_adresi_gecerli(uri) ? uri.substr(ONEK.size()) : std::string_view();
}

std::string_view parcasiz(std::string_view s) {
  const auto diyez = s.find('#');
  return diyez == std::string_view::npos ? s : s.substr(0, diyez);
}

}  // namespace

bool sema_adresi_gecerli(std::string_view uri) {
  if (uri.substr(0, ONEK.size()) != ONEK) return false;
  const std::string_view kalan = uri.substr(ONEK.size());
  return kalan.empty() || kalan.front() == '/' || kalan.front() == '?' || kalan.front() == '#';
}

std::string yol(std::string_view uri) {
  std::string_view y = parcasiz(yol_ve_sonrasi(uri));
  if (y.empty()) return "/";
  if (y.front() == '?') return std::string("/").append(y);
  return std::string(y);
}

std::string_view uri_yolu(std::string_view uri) {
  std::string_view y = parcasiz(yol_ve_sonrasi(uri));
  const auto soru = y.find('?');
  return soru == std::string_view::npos ? y : y.substr(0, soru);
}

}  // namespace velmora
