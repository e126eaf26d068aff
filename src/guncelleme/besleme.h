#pragma once
// The update feed's format: the address with its placeholders filled in,
// and the reading of its JSON answer.
#include <optional>
#include <string>
#include <string_view>

#include "guncelleme/surum.h"
#include "temel/hata.h"

namespace velmora {

// An update as the feed offered it.
struct Guncelleme {
  std::string surum;
  std::optional<std::string> notlar;
  std::string adres;  // where the installer is downloaded from
  std::string imza;   // Base64 of its minisign signature file
};

// What the feed is told about this installation.
struct PlatformKimligi {
  std::string hedef;                      // "linux"
  std::string mimari;                     // "x86_64"
  std::optional<std::string> paket_turu;  // "appimage", "deb"; none when it cannot be told
};

// Replaces {{current_version}}, {{target}}, {{arch}} and {{bundle_type}},
// each as written and in its percent-encoded form, with percent-encoded
// values.
std::string besleme_adresi(std::string_view sablon, std::string_view mevcut,
                           const PlatformKimligi& platform);

// Reads a 2xx answer other than 204. Nothing when the offered version is not
// greater than `mevcut`.
Sonuc<std::optional<Guncelleme>> besleme_cevabini_oku(std::string_view govde,
                                                      const AnlamsalSurum& mevcut,
                                                      const PlatformKimligi& platform);

}  // namespace velmora
