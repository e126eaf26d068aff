// The C runtime's copy, which getenv reads; it passes the change on to the
// process environment that the Windows API and child processes see.
#include <stdlib.h>

#include "ortak/ortam_degiskeni.h"

namespace velmora::test {

void ortam_yaz(const std::string& ad, const std::string& deger) {
  // An empty value would remove the variable; no test sets one.
  _putenv_s(ad.c_str(), deger.c_str());
}

void ortam_sil(const std::string& ad) {
  _putenv_s(ad.c_str(), "");
}

}  // namespace velmora::test
