#pragma once
// The product's fixed description of itself, compiled in.
#include <string>
#include <vector>

namespace velmora {

struct GuncelleyiciAyari {
  std::vector<std::string> uc_noktalar;  // feed addresses, with {{current_version}} etc.
  std::string acik_anahtar;              // Base64 of a minisign public key file
  std::string kurulum_kipi;              // Windows installer mode: "passive"
};

struct GomuluDosya {
  std::string yol;             // "/index.html"
  std::string gzip_icerik;     // kept compressed
};

struct Urun {
  std::string kimlik;    // application identifier, also the data folder's name
  std::string ad;        // window titles
  std::string paket;
  std::string surum;
  std::string aciklama;
  GuncelleyiciAyari guncelleyici;
  std::vector<std::string> izinler;  // the one permission set granted to pages
  std::vector<GomuluDosya> gomulu;
};

inline constexpr const char* UYGULAMA_KIMLIGI = "com.quorin.velmora";
inline constexpr const char* URUN_ADI = "Velmora";
inline constexpr const char* SURUM = "0.5.0";

// Builds the record. Large; start-up calls it on a thread with an 8 MiB stack.
Urun urun_olustur();

// Runs urun_olustur on such a thread and hands the record back.
Urun urun_buyuk_yiginda_olustur();

}  // namespace velmora
