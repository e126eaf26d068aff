#pragma once
#include <filesystem>

#include "lib/hata.h"

namespace velmora {

// Starts `program` without arguments in a session of its own, with none of
// this process's files open beyond the standard three, so that it outlives
// this process. Does not wait for it.
Sonuc<void> ayrik_baslat(const std::filesystem::path& program);

}  // namespace velmora
