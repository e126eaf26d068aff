#pragma once
#include <string>

namespace velmora {

// A random UUID version 4, lower-case hex.
std::string uuid_v4();

}  // namespace velmora
