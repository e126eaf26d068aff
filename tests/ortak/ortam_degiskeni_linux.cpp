/*
 * Changes this process's environment through the C library; setting a variable replaces any
 * earlier value.
 */
#include <stdlib.h>

#include "ortak/ortam_degiskeni.h"

namespace velmora::test {

void ortam_yaz(const std::string& ad, const std::string& deger) {
  ::setenv(ad.c_str(), deger.c_str(), 1);
}

void ortam_sil(const std::string& ad) {
  ::unsetenv(ad.c_str());
}

}  // namespace velmora::test
