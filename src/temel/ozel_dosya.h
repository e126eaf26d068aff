#pragma once
// What the program keeps in the data folder (the database, its write-ahead
// files, the log, the shell's cookies) is for the OS user alone: the folder
// is 0700 and the files 0600, also when an earlier version made them with
// the default mode. One implementation per OS.
#include <cstdio>
#include <filesystem>

#include "temel/hata.h"

namespace velmora {

// Gives an existing folder (a link to one is followed) owner-only access.
Sonuc<void> klasoru_ozel_yap(const std::filesystem::path& klasor);

// Gives the regular file owner-only read and write; with `olustur` a missing
// one is created empty, without it a missing file is left missing. A link is
// never followed, so nothing outside the folder changes its mode.
Sonuc<void> dosyayi_ozel_yap(const std::filesystem::path& dosya, bool olustur);

// Opens for appending, or with `bastan` emptied first; a missing file is
// created owner-only. Nothing when it cannot be opened.
std::FILE* ozel_dosya_ac(const std::filesystem::path& dosya, bool bastan);

}  // namespace velmora
