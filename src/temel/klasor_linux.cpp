#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "temel/klasor.h"

namespace velmora {

std::optional<std::filesystem::path> yerel_veri_klasoru() {
  // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    return std::filesystem::path(xdg);
  }
  const char* ev = std::getenv("HOME");
  if (ev == nullptr || ev[0] != '/') {
    const passwd* pw = getpwuid(getuid());
    if (pw == nullptr || pw->pw_dir == nullptr || pw->pw_dir[0] != '/') return std::nullopt;
    ev = pw->pw_dir;
  }
  return std::filesystem::path(ev) / ".local" / "share";
}

}  // namespace velmora
