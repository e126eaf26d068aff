#pragma once
// Test seam of the Linux sealing.
#include <filesystem>
#include <optional>
#include <vector>

namespace velmora {

// Tests only: the files tried, in order, for the machine id; std::nullopt
// restores the system's list.
void makine_kimligi_yollari_test(std::optional<std::vector<std::filesystem::path>> yollar);

}  // namespace velmora
