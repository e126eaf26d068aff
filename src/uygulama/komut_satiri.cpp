/*
 * Turns the arguments into one decision, then answers the cases that need no running program.
 * Parsing prints nothing; the result goes to the answering step, which either writes text and
 * yields an exit code or tells the caller to carry on. The help text serves both --help and the
 * error answer.
 */
#include "uygulama/komut_satiri.h"

#include <cstdio>
#include <string_view>

#include "temel/urun.h"

namespace velmora {

KomutSatiri komut_satirini_coz(std::span<const char* const> argumanlar) {
  KomutSatiri k;
  bool yardim = false, surum = false;
  for (const char* a : argumanlar) {
    // A null pointer becomes empty text, which matches no option and is reported as an unknown
    // argument.
    const std::string_view s = a != nullptr ? a : "";
    if (s == "--tam-ekran") {
      k.tam_ekran = true;
    } else if (s == "--help") {
      yardim = true;
    } else if (s == "--version") {
      surum = true;
    } else {
      // Returning at once makes a bad argument win whatever came before: "--help --x" gives Hatali
      // with "--x" in `hatali`.
      k.is = KomutSatiri::Is::Hatali;
      k.hatali = s;
      return k;
    }
  }
  // Decided after the loop so that order does not matter: "--version --help" still gives Yardim.
  if (yardim) {
    k.is = KomutSatiri::Is::Yardim;
  } else if (surum) {
    k.is = KomutSatiri::Is::Surum;
  }
  return k;
}

std::string kullanim_metni() {
  return "Kullanım: velmora [--tam-ekran]\n"
         "         velmora --version | --help\n"
         "\n"
         "Velmora masaüstü: internetsiz de çalışan kasa ve panel.\n"
         "\n"
         "Seçenekler:\n"
         "  --tam-ekran  ana pencereyi tam ekran açar (kasa terminalleri için)\n"
         "  --version    sürümü yazar\n"
         "  --help       bu yardımı yazar\n"
         "\n"
         "Ortam değişkenleri:\n"
         "  VELMORA_SUNUCU         sunucunun adresi, \"http\" ile başlamalı\n"
         "                         (ör. http://127.0.0.1:8080); yoksa yerleşik adres\n"
         "  XDG_DATA_HOME          veri klasörünün üstü (~/.local/share yerine)\n"
         "  XDG_CONFIG_HOME        mühür anahtarının klasörünün üstü (~/.config yerine)\n"
         "\n"
         "Yalnız testler için:\n"
         "  VELMORA_SERI_PTY_IZNI  1 ise sahte uçbirimler (pty) seri okuyucu olarak açılır\n";
}

std::optional<int> hemen_yanitla(const KomutSatiri& komut) {
  switch (komut.is) {
    case KomutSatiri::Is::Calistir:
      // An empty result means run the program; it must not be confused with exit code 0, which
      // means the answer was already written.
      return std::nullopt;
    case KomutSatiri::Is::Surum:
      std::printf("velmora %s\n", SURUM);
      return 0;
    case KomutSatiri::Is::Yardim:
      std::fputs(kullanim_metni().c_str(), stdout);
      return 0;
    case KomutSatiri::Is::Hatali:
      std::fprintf(stderr, "velmora: bilinmeyen seçenek: %s\n\n%s", komut.hatali.c_str(),
                   kullanim_metni().c_str());
      return 2;
  }
  // Reached only if `is` holds a value outside the enumeration; it then counts as a wrong
  // argument.
  return 2;
}

}  // namespace velmora
