// The outbox's stored header list: any bytes either read as a list or as
// nothing, and a list that reads writes back to bytes that read the same.
#include "denetle.h"
#include "depo/kuyruk.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  using namespace velmora;
  const auto liste = basliklari_coz(fuzz::metin(veri, boyut));
  if (!liste) return 0;
  DENETLE(basliklari_coz(basliklari_kodla(*liste)) == liste);
  return 0;
}
