#pragma once
// Receipt printers: the list with a guess which are receipt printers and
// whether each is ready, and raw print jobs. Both block; run them off the
// request path.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "temel/hata.h"

namespace velmora {

struct Yazici {
  std::string ad;      // the name yazdir() accepts
  std::string surucu;  // driver, or make and model
  std::string port;    // where the jobs go
  bool varsayilan = false;
  bool fisYazicisi = false;
  bool hazir = false;
  bool operator==(const Yazici&) const = default;
};

inline constexpr std::array<std::string_view, 24> FIS_KELIMELERI = {
    "pos",        "receipt",
    "thermal",    "termal",
    "tm-t",       "tm-m",
    "tm-u",       "xp-",
    "xprinter",   "rongta",
    "sewoo",      "bixolon",
    "star tsp",   "tsp1",
    "80mm",       "58mm",
    "citizen ct", "zjiang",
    "gprinter",   "hprt",
    "sunmi",      "generic / text only",
    "fiş",        "rp80"};

// Does "ad surucu port", lower-cased without regard to language, contain
// one of FIS_KELIMELERI?
bool fis_yazicisi_mi(std::string_view ad, std::string_view surucu, std::string_view port);

// In the system's order; failures give a shorter or empty list.
std::vector<Yazici> yazicilari_listele();

// One raw job named "Velmora fiş" holding `veri`. The failure's message is
// one of "Yazıcı açılamadı", "Yazdırma başlatılamadı", "Sayfa başlatılamadı",
// "Yazıcıya gönderilemedi".
Sonuc<void> yazdir(const std::string& yazici, std::string_view veri);

inline constexpr std::string_view BELGE_ADI = "Velmora fiş";

}  // namespace velmora
