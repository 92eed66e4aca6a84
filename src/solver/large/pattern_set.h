// The pattern sets of the large-side search: additive disjoint pattern tables (pattern_builder.h)
// of one side, one table a pattern, laid end to end. The 5x5 board has two sets: 5-5-5-5-4 tiles
// (25,806,000 entries; built at first use, kept in the cache as kind "5x5 pdb_5x5 55554") and
// 6-6-6-6 (510,048,000; built only by prepare, kind "5x5 pdb_5x5 6666"). A set is looked up on
// the board and on its transposition (pattern_heuristic.h).
//
// Contract: sets are read-only once made; safe to share between threads.
#ifndef KORVANE_SOLVER_LARGE_PATTERN_SET_H_
#define KORVANE_SOLVER_LARGE_PATTERN_SET_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "src/solver/large/board.h"
#include "src/solver/tables/table_set.h"

namespace korvane::solver::large {

// A side can have two sets: the small one is built at first use, the large one (stronger, much
// bigger) only by prepare.
enum class SetSize : std::uint8_t { small, large };

struct PatternSet : tables::TableSet {
  std::size_t side = 0;
  SetSize size = SetSize::small;
  std::vector<std::vector<std::uint8_t>> tiles;  // the patterns
  std::vector<std::uint8_t> storage;             // the tables one after the other, by rank
  std::vector<std::uint64_t> offset;             // where each pattern's table starts
  std::uint8_t pattern_of[kMaxCells] = {};       // pattern index of each tile

  const std::uint8_t* table(std::size_t p) const { return storage.data() + offset[p]; }
  // Appends the next pattern's table.
  void add_table(const std::vector<std::uint8_t>& t) {
    offset.push_back(storage.size());
    storage.insert(storage.end(), t.begin(), t.end());
  }
  std::span<const std::uint8_t> payload() const override { return storage; }
};

// The patterns of a side's set ({} when the side has none).
std::vector<std::vector<std::uint8_t>> pattern_partition(std::size_t side, SetSize size);
// Whether the side has pattern sets (pdb_5x5 serves it).
bool has_pattern_set(std::size_t side);
// Entries in all tables of the set (0 when none).
std::uint64_t pattern_set_entries(std::size_t side, SetSize size);

// A set from its tables' entries laid end to end (as built or read from a file); checks sizes.
std::shared_ptr<PatternSet> make_pattern_set(std::size_t side, SetSize size,
                                             std::vector<std::uint8_t> storage);

// The side's set as the table store knows it (tables/table_set.h); REQUIRES: the side has it.
const tables::SetSpec& table_spec(std::size_t side, SetSize size);

}  // namespace korvane::solver::large

#endif  // KORVANE_SOLVER_LARGE_PATTERN_SET_H_
