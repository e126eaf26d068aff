#pragma once
// The settings table `ayar`: small text values by key ("seri", "oturum").
#include <optional>
#include <string>
#include <string_view>

#include "depo/veritabani.h"

namespace velmora {

// Nothing when there is no row or anything fails; failures are not logged.
std::optional<std::string> ayar_oku(Veritabani& vt, std::string_view anahtar);

// Upsert. A failure writes one log line (after the lock is released).
void ayar_yaz(Veritabani& vt, std::string_view anahtar, std::string_view deger);

// Failures are dropped; a missing key is no error.
void ayar_sil(Veritabani& vt, std::string_view anahtar);

}  // namespace velmora
