// The 4x4 pattern sets pdb_555, pdb_663 and pdb_78: each partitions tiles 1..15 into patterns,
// one table a pattern (pattern_builder.h; its entries as pattern_entry.h lays them out), laid
// end to end. A set's value on a board is the
// larger of the sum over its tables and the same sum on the board reflected about the main
// diagonal (which maps the goal onto itself, so it is a lower bound too): pattern_policy.h.
//
// Contract: sets are read-only once made; safe to share between threads.
#ifndef KORVANE_SOLVER_SMALL_PATTERN_SET_H_
#define KORVANE_SOLVER_SMALL_PATTERN_SET_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "src/solver/options.h"
#include "src/solver/tables/table_set.h"

namespace korvane::solver::small {

// The tiles of a set's tables, in table order.
std::vector<std::vector<std::uint8_t>> pattern_partition(Heuristic kind);

struct PatternTable {
  std::vector<std::uint8_t> tiles;
  std::span<const std::uint8_t> entries;  // pattern_table_bytes(tiles.size()) in `storage`
};

struct PatternSet : tables::TableSet {
  PatternSet() = default;
  PatternSet(const PatternSet&) = delete;  // the tables point into storage
  PatternSet& operator=(const PatternSet&) = delete;
  PatternSet(PatternSet&&) = default;
  PatternSet& operator=(PatternSet&&) = default;

  Heuristic kind = Heuristic::pdb_663;
  std::vector<std::uint8_t> storage;  // the tables' entries one after another
  std::vector<PatternTable> tables;
  std::array<std::uint8_t, 16> table_of{};  // tile -> its table (tile 0 unused)

  std::span<const std::uint8_t> payload() const override { return storage; }
};

// The bytes of a table of k tiles (placement_count(k) entries of entry_width(k) bits).
std::uint64_t pattern_table_bytes(unsigned k);

// The bytes of a set's tables together: the table store's one-byte entries of the set.
std::uint64_t pattern_set_entries(Heuristic kind);

// A set from its tables' entries laid end to end (as built or read from a file); checks sizes.
PatternSet make_pattern_set(Heuristic kind, std::vector<std::uint8_t> storage);

// The set as the table store knows it (tables/table_set.h): pdb_555 and pdb_663 are built at
// first use, pdb_78 (about 2.8 GB of memory to build) only by prepare.
const tables::SetSpec& table_spec(Heuristic kind);

}  // namespace korvane::solver::small

#endif  // KORVANE_SOLVER_SMALL_PATTERN_SET_H_
