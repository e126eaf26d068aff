#pragma once
// What one connection knows of the cache's partitions between writes: their
// row counts, and the two marks that tell whether the counts still hold.
#include <array>
#include <cstdint>
#include <optional>

namespace velmora {

struct ParcaSayimi {
  // Partition 0 and 1; nothing when not counted since the marks last moved.
  std::array<std::optional<std::int64_t>, 2> satir;
  // PRAGMA data_version when the counts were last right: it moves when
  // another connection, of this process or another, commits.
  std::int64_t veri_surumu = -1;
  // sqlite3_total_changes64 then: it moves with every row this connection
  // changes, whoever on this connection changed it.
  std::int64_t degisiklik = -1;

  void unut() { satir = {}; }
};

}  // namespace velmora
