/*
 * Appends the application id to the platform's local data folder, passing on its absence.
 */
#include "temel/klasor.h"

#include "temel/urun.h"

namespace velmora {

std::optional<std::filesystem::path> veri_klasoru() {
  auto temel = yerel_veri_klasoru();
  if (!temel) return std::nullopt;
  return *temel / UYGULAMA_KIMLIGI;
}

}  // namespace velmora
