#pragma once
#include <filesystem>
#include <string_view>

namespace velmora {

// Fixes where the log goes; only the first call in a process counts.
void gunluk_yolunu_sabitle(const std::filesystem::path& yol);

// Appends "<ms> <message>\n" to the log. Never fails for the caller; does
// nothing until the path is fixed. Takes no lock: every call opens, writes
// and closes the file on its own.
void gunluk_yaz(std::string_view mesaj);

// Tests only: forget the fixed path so one process can run several start-ups.
void gunluk_sifirla_test();

}  // namespace velmora
