#include <cstdio>
#include <cstdlib>

#include "kabuk/kabuk.h"
#include "uygulama/kurulum.h"

int main() {
  auto kabuk = velmora::kabuk::platform_kabugu();
  const int kod = velmora::giris(*kabuk);
  // No shutdown routine: reader threads and tasks end with the process.
  std::fflush(nullptr);
  std::_Exit(kod);
}
