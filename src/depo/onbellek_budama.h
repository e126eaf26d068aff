#pragma once
// Test seam of the cache's trim, apart from the store's header. Small bounds
// make trims frequent; the prescribed statement can be put in place of the
// counted trim, so a test can run both on the same work and compare.
#include <cstdint>
#include <optional>

namespace velmora {

struct BudamaAyari {
  std::int64_t oturum_siniri = 1500;  // partition 0
  std::int64_t ortak_siniri = 4000;   // partition 1
  bool basvuru = false;               // run the prescribed statement instead
};

// Tests only: std::nullopt restores the program's bounds and trim.
void budama_ayari_test(std::optional<BudamaAyari> ayar);

}  // namespace velmora
