#include "kabuk/bos_kabuk.h"

namespace velmora::kabuk {

// Until the GTK shell lands the program runs without windows.
std::unique_ptr<Kabuk> platform_kabugu() { return std::make_unique<BosKabuk>(); }

}  // namespace velmora::kabuk
