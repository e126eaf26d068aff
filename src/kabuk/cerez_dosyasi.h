#pragma once
// The file that keeps the cookies with an expiry across a restart
// (<data folder>/kabuk/cerezler.json): a JSON array with one object per
// cookie. The file is ours, but a crash, a full disk or a hand may damage
// it; it is read as outside input.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kabuk/cerez_kutusu.h"
#include "temel/hata.h"

namespace velmora::kabuk {

inline constexpr std::size_t EN_BUYUK_CEREZ_DOSYASI = 4u << 20;
// The end of the year 9999, the latest time a cookie date can name; no
// time in the file lies beyond it.
inline constexpr std::int64_t EN_GEC_CEREZ_ZAMANI = 253'402'300'799'999;

// The file's text. Cookies without an expiry, and cookies whose name,
// value, path or SameSite are not UTF-8 (they could not come back as they
// are), are left out.
std::string cerez_dosyasi_metni(const std::vector<Cerez>& cerezler);

// The cookies of the file that have not ended by `simdi`. An error when the
// file is damaged in any way: not JSON, not an array of objects, more
// entries than the store keeps, a member missing or of the wrong type, a
// time outside 0..EN_GEC_CEREZ_ZAMANI, or a cookie the store would never
// have kept (empty name, "=" or ";" in the name, ";" in the value or path,
// a path not starting with "/", name and value over EN_BUYUK_CEREZ). Half a
// file is not read: its other half could be damaged too.
Sonuc<std::vector<Cerez>> cerez_dosyasi_oku(std::string_view metin, std::int64_t simdi);

// Loads the file into `kutu`. A missing file changes nothing; one that
// cannot be read or is damaged leaves the store as it was and writes one
// log line.
void cerez_dosyasini_yukle(CerezKutusu& kutu, const std::filesystem::path& dosya,
                           std::int64_t simdi);

// Replaces the file with the store's cookies with an expiry: owner-only,
// written under a temporary name, flushed to disk and renamed over it.
Sonuc<void> cerez_dosyasini_yaz(const CerezKutusu& kutu, const std::filesystem::path& dosya,
                                std::int64_t simdi);

}  // namespace velmora::kabuk
