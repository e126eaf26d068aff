#pragma once
// Replacing a file whole, so that a reader sees either the old or the new
// file: a temporary file in the same folder gets the content, is flushed to
// disk and renamed over the target. On failure the target is untouched and
// the temporary file is gone.
#include <filesystem>
#include <string_view>

#include "temel/hata.h"

namespace velmora {

// The regular file `hedef` (which must exist) keeps its mode.
Sonuc<void> dosyayi_atomik_degistir(const std::filesystem::path& hedef, std::string_view icerik);

// `hedef` may be missing; the new file is readable and writable by its
// owner only, whatever the old one's mode was.
Sonuc<void> ozel_dosyayi_atomik_yaz(const std::filesystem::path& hedef, std::string_view icerik);

}  // namespace velmora
