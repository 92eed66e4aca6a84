// Additive pattern databases of the 4x4 puzzle: for a set of k pattern tiles, the fewest moves
// OF PATTERN TILES that bring them from each placement to their goal cells, the other tiles
// being free to move (so the tables of disjoint sets add up to a lower bound).
//
// A placement is the cells of the k tiles in their order; its index ranks it among the
// 16!/(16-k)! placements: tile i's cell counted among the cells the tiles before it leave free,
// in the mixed radix 16, 15, 14, ... (first tile most significant). One byte per entry.
//
// Building: breadth-first by depth over states (placement, the free region the blank is in),
// moves of the blank through free cells costing nothing; a placement's entry is the depth of
// its first state reached. Memory while building, besides the table: 3 bitmaps of one bit per
// (placement, free cell): one byte a placement each for k = 8 (3 x 519 MB), two bytes for k < 8.
// The work of a depth is split across threads. Throws Stopped when `stop` fires.
//
// Sets: pdb_555, pdb_663 and pdb_78 partition tiles 1..15; a set's value is the larger of the
// sum over its tables and the same sum on the board reflected about the main diagonal (which
// maps the goal onto itself, so it is a lower bound too).
//
// Contract: tables are read-only once built; safe to share between threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "src/solver/options.h"
#include "src/solver/stop_control.h"
#include "src/solver/tables/table_set.h"

namespace korvane::solver::small {

inline constexpr unsigned kPatternCells = 16;
inline constexpr std::uint8_t kPatternUnset = 0xFF;

// Bits set in a 16-bit mask, without a library call where the CPU has no popcnt instruction.
inline unsigned popcount16(std::uint32_t x) {
#if defined(__POPCNT__)
  return static_cast<unsigned>(__builtin_popcount(x));
#else
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  return (x + (x >> 8)) & 0x1Fu;
#endif
}

// 16!/(16-k)!: the number of placements of k tiles.
std::uint64_t placement_count(unsigned k);

// The index of the placement cells[0..k-1] (distinct cells 0..15).
inline std::uint64_t placement_index(const std::uint8_t* cells, unsigned k) {
  std::uint64_t index = 0;
  unsigned used = 0;
  for (unsigned i = 0; i < k; ++i) {
    const unsigned c = cells[i];
    const unsigned rank = c - popcount16(used & ((1u << c) - 1));
    used |= 1u << c;
    index = index * (kPatternCells - i) + rank;
  }
  return index;
}

// The placement of an index: the inverse of placement_index.
void placement_cells(std::uint64_t index, unsigned k, std::uint8_t* cells);

using tables::BuildControl;

// The table of the pattern tiles `tiles` (values 1..15, distinct, 1 to 8 of them).
std::vector<std::uint8_t> build_pattern_table(std::span<const std::uint8_t> tiles,
                                              const BuildControl& control);

// The tiles of a set's tables, in table order.
std::vector<std::vector<std::uint8_t>> pattern_partition(Heuristic kind);

struct PatternTable {
  std::vector<std::uint8_t> tiles;
  std::span<const std::uint8_t> entries;  // placement_count(tiles.size()) bytes in `storage`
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

// The total number of entries of a set's tables.
std::uint64_t pattern_set_entries(Heuristic kind);

// A set from its tables' entries laid end to end (as built or read from a file); checks sizes.
PatternSet make_pattern_set(Heuristic kind, std::vector<std::uint8_t> storage);

// Builds every table of a set.
PatternSet build_pattern_set(Heuristic kind, const BuildControl& control);

// The set as the table store knows it (tables/table_set.h): pdb_555 and pdb_663 are built at
// first use, pdb_78 (about 2.3 GB of memory to build) only by prepare.
const tables::SetSpec& table_spec(Heuristic kind);

}  // namespace korvane::solver::small
