#pragma once
// A request and an answer as the scheme handler sees them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

using Baslik = std::pair<std::string, std::string>;  // name (lower case), value bytes

struct Istek {
  std::string yontem;
  std::string uri;
  std::vector<Baslik> basliklar;  // a name may repeat
  std::string govde;
};

struct Yanit {
  std::uint16_t durum = 200;
  std::vector<Baslik> basliklar;  // order and repeats kept
  std::string govde;
};

}  // namespace velmora
