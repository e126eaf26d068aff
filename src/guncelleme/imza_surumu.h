#pragma once
// Ties a signed installer to the version the feed announces. A release is
// signed with the trusted comment "surum:<version> dosya:<file name>"
// (minisign -t); the trusted comment is covered by the global signature, so
// a feed that announces a higher version for an older signed installer is
// found out.
#include <optional>
#include <string>
#include <string_view>

#include "temel/hata.h"

namespace velmora {

inline constexpr const char* IMZA_SURUMU_UYMUYOR_MESAJI = "Güncelleme imzası bu sürüm için değil";

// The value of the token "surum:<version>" among the words (separated by
// spaces or tabs) of a trusted comment. Nothing when there is no such
// token; an error when its value is empty or the token appears twice.
Sonuc<std::optional<std::string>> imzali_surum(std::string_view guvenilir_yorum);

// Whether a signature with this trusted comment may install `duyurulan`:
// without the token, yes (signatures made before the token existed); with
// it, only when its value is exactly `duyurulan`.
bool imza_surume_uyar(std::string_view guvenilir_yorum, std::string_view duyurulan);

}  // namespace velmora
