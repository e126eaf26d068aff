// The update feed's answer, read for an installation of version 0.5.0.
#include "guncelleme/besleme.h"

#include "denetle.h"

// Feeds arbitrary bytes to the feed parser and aborts if an update it offers is not strictly newer
// or lacks an address or signature.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  static const velmora::AnlamsalSurum mevcut = *velmora::surum_coz("0.5.0");
  static const velmora::PlatformKimligi platform{"linux", "x86_64", "appimage"};
  const auto s = velmora::fuzz::metin(veri, boyut);
  const auto sonuc = velmora::besleme_cevabini_oku(s, mevcut, platform);
  if (!sonuc || !sonuc.deger()) return 0;
  const velmora::Guncelleme& g = *sonuc.deger();
  const auto yeni = velmora::surum_coz(g.surum);
  // An offer of 0.5.0 itself compares as 0 and fails here.
  DENETLE(yeni && velmora::surum_karsilastir(*yeni, mevcut) > 0);
  DENETLE(!g.adres.empty() && !g.imza.empty());
  return 0;
}
