/*
 * Reads the arguments, answers at once those that need no window, and otherwise runs the program
 * on the platform's shell and ends the process with the resulting code.
 */
#include <cstdio>
#include <cstdlib>

#include "kabuk/kabuk.h"
#include "temel/bellek.h"
#include "uygulama/kurulum.h"
#include "uygulama/komut_satiri.h"

int main(int argc, char** argv) {
  velmora::bellegi_ayarla();
  const auto komut = velmora::komut_satirini_coz(
      {argv + (argc > 0 ? 1 : 0), static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)});
  if (auto kod = velmora::hemen_yanitla(komut)) return *kod;

  auto kabuk = velmora::kabuk::platform_kabugu();
  const int kod = velmora::giris(*kabuk, komut.tam_ekran);
  // No shutdown routine: reader threads and tasks end with the process.
  std::fflush(nullptr);
  std::_Exit(kod);
}
