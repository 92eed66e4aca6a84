// The pattern sets of the large search: additive disjoint pattern tables (pattern_builder.h) of
// one board shape and the standard goal, one table a pattern, laid end to end.
// - The 5x5 board has two sets: 5-5-5-5-4 tiles (25,806,000 entries; built at first use, kept
//   in the cache as kind "5x5 pdb_5x5 55554") and 6-6-6-6 (510,048,000; built only by prepare,
//   kind "5x5 pdb_5x5 6666"), looked up on the board and on its transposition
//   (pattern_heuristic.h).
// - Rectangles of 10 to 20 cells with two rows and columns or more (2x5 to 2x8, 3x4, 3x5, 4x5
//   and their transposes) have one small set each, of heuristic pdb (kind "3x4 pdb 56"): the tiles
//   taken across the short side, line after line, in patterns of the most tiles (up to 6) whose
//   table stays within 2^23 entries, the remainder first (5-6 on 3x4 and 4x3, 3-6-6 on 2x8,
//   4-5-5-5 on 4x5); from 14 cells on (2x7, 2x8, 3x5, 4x5 and their transposes) with a second
//   partition of the same order cut half a pattern later (6-6-3 on 2x8, 1-5-5-5-3 on 4x5), the
//   heuristic the larger of the two sums (kind "2x8 pdb 366+663"); a second or two to build, at
//   first use, and kept in the cache.
//
// Contract: sets are read-only once made; safe to share between threads.
#ifndef KORVANE_SOLVER_LARGE_PATTERN_SET_H_
#define KORVANE_SOLVER_LARGE_PATTERN_SET_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "src/common/shape.h"
#include "src/solver/large/board.h"
#include "src/solver/tables/table_set.h"

namespace korvane::solver::large {

// A shape can have two sets: the small one is built at first use, the large one (stronger, much
// bigger) only by prepare.
enum class SetSize : std::uint8_t { small, large };

struct PatternSet : tables::TableSet {
  common::Shape shape;
  SetSize size = SetSize::small;
  // The patterns: the first partition's, then (when split_at < tiles.size()) the second's.
  std::vector<std::vector<std::uint8_t>> tiles;
  std::size_t split_at = 0;                     // patterns of the first partition
  std::vector<std::uint8_t> storage;            // the tables one after the other, by rank
  std::vector<std::uint64_t> offset;            // where each pattern's table starts
  std::uint8_t pattern_of[kMaxCells] = {};      // pattern index of each tile, first partition
  std::uint8_t alt_pattern_of[kMaxCells] = {};  // and second (the first's when there is none)

  bool two_splits() const { return split_at < tiles.size(); }
  // Fills pattern_of and alt_pattern_of from tiles and split_at.
  void index_patterns() {
    for (std::size_t p = 0; p < tiles.size(); ++p) {
      for (std::uint8_t t : tiles[p]) {
        (p < split_at ? pattern_of : alt_pattern_of)[t] = static_cast<std::uint8_t>(p);
      }
    }
    if (!two_splits()) std::copy(std::begin(pattern_of), std::end(pattern_of), alt_pattern_of);
  }

  const std::uint8_t* table(std::size_t p) const { return storage.data() + offset[p]; }
  // Appends the next pattern's table.
  void add_table(const std::vector<std::uint8_t>& t) {
    offset.push_back(storage.size());
    storage.insert(storage.end(), t.begin(), t.end());
  }
  std::span<const std::uint8_t> payload() const override { return storage; }
};

// The patterns of a shape's set ({} when the shape has none): the first partition's, then the
// second's when the set has two (first_split_patterns tells where they meet).
std::vector<std::vector<std::uint8_t>> pattern_partition(common::Shape shape, SetSize size);
// Patterns in the first partition of a shape's set.
std::size_t first_split_patterns(common::Shape shape, SetSize size);
// Whether the shape has pattern sets for the standard goal.
bool has_pattern_set(common::Shape shape);
// Why heuristic pdb (the shape's own tables) does not serve a request: the shape has none
// ("heuristic pdb is for 5x5 boards and the rectangles ..."), or the goal is not one that reduces
// onto the standard goal (`standard_goal` false).
std::string pattern_refusal_text(common::Shape shape, bool standard_goal);
// Entries in all tables of the set (0 when none).
std::uint64_t pattern_set_entries(common::Shape shape, SetSize size);

// A set from its tables' entries laid end to end (as built or read from a file); checks sizes.
std::shared_ptr<PatternSet> make_pattern_set(common::Shape shape, SetSize size,
                                             std::vector<std::uint8_t> storage);

// The shape's set as the table store knows it (tables/table_set.h); a shape without a large set
// answers the small one's for SetSize::large. REQUIRES: the shape has sets.
const tables::SetSpec& table_spec(common::Shape shape, SetSize size);

}  // namespace korvane::solver::large

#endif  // KORVANE_SOLVER_LARGE_PATTERN_SET_H_
