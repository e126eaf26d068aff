#pragma once
// What the program keeps in the data folder (the database, its write-ahead
// files, the log, the shell's cookies) is for the OS user alone: the folder
// is 0700 and the files 0600, also when an earlier version made them with
// the default mode. One implementation per OS.
#include <cstdint>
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

// Opens the regular file for appending; one longer than `bosaltma_siniri`
// bytes is emptied first, and a missing one is created owner-only. Nothing
// when it cannot be opened or is no regular file: a link is not followed, a
// FIFO or device is not waited on or written to, so a planted one can
// neither redirect the writes nor block the caller.
std::FILE* ozel_dosya_ac(const std::filesystem::path& dosya, std::uintmax_t bosaltma_siniri);

// A new temporary file for this process alone, open for reading and
// writing: owner-only, without a name anyone else can open, and gone when
// it is closed or the process ends. Nothing when it cannot be made.
std::FILE* ozel_gecici_dosya();

}  // namespace velmora
