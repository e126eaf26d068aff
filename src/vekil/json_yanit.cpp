#include "vekil/json_yanit.h"

namespace velmora {

Yanit json_yanit(std::uint16_t durum, const nlohmann::json& govde) {
  Yanit y;
  y.durum = durum;
  y.basliklar = {{"content-type", "application/json"}, {"cache-control", "no-store"}};
  // Invalid UTF-8 is replaced rather than thrown: an answer must always go out.
  y.govde = govde.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return y;
}

Yanit hata_yaniti(std::uint16_t durum, const std::string& mesaj) {
  return json_yanit(durum, nlohmann::json{{"error", mesaj}});
}

Yanit tamam_yaniti() {
  return json_yanit(200, nlohmann::json{{"ok", true}});
}

}  // namespace velmora
