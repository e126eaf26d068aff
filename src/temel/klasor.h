#pragma once
#include <filesystem>
#include <optional>

namespace velmora {

// The OS user's local application data folder (XDG data home on Linux).
std::optional<std::filesystem::path> yerel_veri_klasoru();

// The program's data folder: the local data folder joined with the application id.
std::optional<std::filesystem::path> veri_klasoru();

}  // namespace velmora
