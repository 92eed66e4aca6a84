// The builder of the 4x4 pattern tables: for a set of k pattern tiles, the fewest moves OF
// PATTERN TILES that bring them from each placement (placement.h) to their goal cells, the other
// tiles being free to move (so the tables of disjoint sets add up to a lower bound), and which
// regions of the free cells the blank can start in for that cost. Entries as pattern_entry.h
// lays them out, indexed by placement rank.
//
// Building: breadth-first by depth over states (placement, the free region the blank is in),
// moves of the blank through free cells costing nothing; a placement's cost is the depth of its
// first state reached, its least-cost regions those reached at that depth. Top-down passes visit
// only the placements flagged in the current layer and mark their children in batches, their
// slots fetched ahead. Memory while building, besides the table: 3 bitmaps of one bit per
// (placement, free cell) and the least-cost regions (one byte a placement each for k = 8:
// 4 x 519 MB, two bytes for k < 8), the costs (one byte a placement), two flags a placement and
// the regions of every free mask (2 MB); the bitmaps are given back before the table is written.
// The work of a depth is split across control.thread_count() threads; the result does not
// depend on their number. Throws Stopped when control.stop fires.
#ifndef KORVANE_SOLVER_SMALL_PATTERN_BUILDER_H_
#define KORVANE_SOLVER_SMALL_PATTERN_BUILDER_H_

#include <cstdint>
#include <span>
#include <vector>

#include "src/solver/options.h"
#include "src/solver/small/pattern_set.h"
#include "src/solver/tables/table_set.h"

namespace korvane::solver::small {

inline constexpr std::uint8_t kPatternUnset = 0xFF;

using tables::BuildControl;

// Appends the table of the pattern tiles `tiles` (values 1..15, distinct, 1 to 8 of them) to
// `out`: pattern_table_bytes(k) bytes.
void append_pattern_table(std::span<const std::uint8_t> tiles, const BuildControl& control,
                          std::vector<std::uint8_t>& out);
std::vector<std::uint8_t> build_pattern_table(std::span<const std::uint8_t> tiles,
                                              const BuildControl& control);

// Builds every table of a set (progress through control.progress, as a share of all entries).
PatternSet build_pattern_set(Heuristic kind, const BuildControl& control);

}  // namespace korvane::solver::small

#endif  // KORVANE_SOLVER_SMALL_PATTERN_BUILDER_H_
