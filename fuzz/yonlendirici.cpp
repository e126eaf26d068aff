// The router's reading of a request: the URI's path (first line), then the
// method (second line) and headers ("name: value", one per line) that decide
// the class.
#include "denetle.h"
#include "temel/metin.h"
#include "vekil/istek_yolu.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* veri, std::size_t boyut) {
  using namespace velmora;
  const auto satirlar = fuzz::satirlara_bol(fuzz::metin(veri, boyut));
  const std::string_view uri = satirlar[0];

  const std::string y = yol(uri);
  const std::string_view patika = uri_yolu(uri);
  DENETLE(!y.empty() && y.find('#') == std::string::npos);
  DENETLE(baslar(y, patika));
  DENETLE(patika.find('?') == std::string_view::npos);
  // A path written after our own origin comes back byte for byte.
  if (baslar(uri, "/") && uri.find('#') == std::string_view::npos) {
    DENETLE(yol(std::string("velmora://localhost").append(uri)) == uri);
  }

  Istek istek;
  istek.uri = uri;
  if (satirlar.size() > 1) istek.yontem = satirlar[1];
  for (std::size_t i = 2; i < satirlar.size(); ++i) {
    const auto iki_nokta = satirlar[i].find(':');
    if (iki_nokta == std::string_view::npos) continue;
    istek.basliklar.emplace_back(ascii_kucuk(satirlar[i].substr(0, iki_nokta)),
                                 satirlar[i].substr(iki_nokta + 1));
  }
  const auto [tur, uygun] = siniflandir(istek, y);
  DENETLE((tur == IstekTuru::GetDisi) == (istek.yontem != "GET"));
  DENETLE(!uygun || tur == IstekTuru::Api || tur == IstekTuru::ApiTaze);
  DENETLE(istek_turu_adi(tur)[0] != '?');
  return 0;
}
