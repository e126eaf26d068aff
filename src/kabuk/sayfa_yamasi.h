#pragma once
// The page script every shell adds at document start to every frame
// (sayfa_yamasi.js, embedded at build time).
#include <string>
#include <string_view>

namespace velmora::kabuk {

// The script's own text: one function expression.
const char* sayfa_yamasi_metni();

// The script for pages on `koken`, the program's origin as the web view
// shows it ("velmora://localhost" or "http://velmora.localhost").
std::string sayfa_yamasi(std::string_view koken);

}  // namespace velmora::kabuk
