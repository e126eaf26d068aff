#include "uygulama/program.h"

#include <cstdio>
#include <cstdlib>

#include "kabuk/kabuk.h"
#include "temel/bellek.h"
#include "uygulama/komut_satiri.h"
#include "uygulama/kurulum.h"

namespace velmora {

int program(std::span<const char* const> argumanlar) {
  bellegi_ayarla();
  const auto komut = komut_satirini_coz(argumanlar);
  if (auto kod = hemen_yanitla(komut)) return *kod;

  auto kabuk = kabuk::platform_kabugu();
  const int kod = giris(*kabuk, komut.tam_ekran);
  // No shutdown routine: reader threads and tasks end with the process.
  std::fflush(nullptr);
  std::_Exit(kod);
}

}  // namespace velmora
