/*
 * Fills the product record from compiled-in constants and the embedded start page. The record can
 * also be built on a larger stack and handed back to the calling thread.
 */
#include "temel/urun.h"

#include <cstddef>

#include "temel/yigin.h"
#include "yapi_ayarlari.h"

namespace velmora {

extern const unsigned char GOMULU_INDEX_GZ[];
extern const std::size_t GOMULU_INDEX_GZ_BOYUT;

Urun urun_olustur() {
  Urun u;
  u.kimlik = UYGULAMA_KIMLIGI;
  u.ad = URUN_ADI;
  u.paket = "velmora-masaustu";
  u.surum = SURUM;
  u.aciklama = "Velmora masaüstü — internetsiz de çalışan kasa ve panel";
  u.guncelleyici.uc_noktalar = {yapi::GUNCELLEME_ADRESI};
  u.guncelleyici.acik_anahtar = yapi::GUNCELLEME_ANAHTARI;
  u.guncelleyici.kurulum_kipi = "passive";
  // Every core module's default set; the program's own features need none of them.
  for (const char* modul : {"path", "event", "window", "webview", "app", "image", "resources",
                            "menu", "tray"}) {
    u.izinler.push_back(std::string("core:") + modul + ":default");
  }
  // The explicit length matters: gzip data can hold zero bytes, which would cut a string built
  // from the pointer alone.
  u.gomulu.push_back(GomuluDosya{
      "/index.html",
      std::string(reinterpret_cast<const char*>(GOMULU_INDEX_GZ), GOMULU_INDEX_GZ_BOYUT)});
  return u;
}

Urun urun_buyuk_yiginda_olustur() {
  Urun sonuc;
  // 8u << 20 is 8388608 bytes. Capturing `sonuc` by reference works because the call waits for the
  // thread to finish.
  buyuk_yiginda_calistir(8u << 20, [&sonuc] { sonuc = urun_olustur(); });
  return sonuc;
}

}  // namespace velmora
