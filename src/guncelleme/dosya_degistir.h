#pragma once
#include <filesystem>
#include <string_view>

#include "temel/hata.h"

namespace velmora {

// Replaces the regular file `hedef` by one holding `icerik`, so that a
// reader sees either the old or the new file whole: a temporary file in the
// same folder gets the content and the old file's mode, is flushed to disk
// and renamed over `hedef`. On failure `hedef` is untouched and the
// temporary file is gone.
Sonuc<void> dosyayi_atomik_degistir(const std::filesystem::path& hedef, std::string_view icerik);

}  // namespace velmora
