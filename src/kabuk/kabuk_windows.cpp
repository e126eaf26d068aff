// Until the Windows web view exists, the program runs on the headless shell:
// start-up, the database, the proxy and the devices work; no window shows.
#include "kabuk/bos_kabuk.h"

namespace velmora::kabuk {

std::unique_ptr<Kabuk> platform_kabugu() {
  return std::make_unique<BosKabuk>();
}

}  // namespace velmora::kabuk
