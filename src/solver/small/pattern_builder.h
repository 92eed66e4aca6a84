// The builder of the 4x4 pattern tables: for a set of k pattern tiles, the fewest moves OF
// PATTERN TILES that bring them from each placement (placement.h) to their goal cells, the other
// tiles being free to move (so the tables of disjoint sets add up to a lower bound). One byte an
// entry, indexed by placement rank.
//
// Building: breadth-first by depth over states (placement, the free region the blank is in),
// moves of the blank through free cells costing nothing; a placement's entry is the depth of
// its first state reached. Memory while building, besides the table: 3 bitmaps of one bit per
// (placement, free cell): one byte a placement each for k = 8 (3 x 519 MB), two bytes for k < 8.
// The work of a depth is split across control.thread_count() threads; the result does not
// depend on their number. Throws Stopped when control.stop fires.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "src/solver/options.h"
#include "src/solver/small/pattern_set.h"
#include "src/solver/tables/table_set.h"

namespace korvane::solver::small {

inline constexpr std::uint8_t kPatternUnset = 0xFF;

using tables::BuildControl;

// The table of the pattern tiles `tiles` (values 1..15, distinct, 1 to 8 of them).
std::vector<std::uint8_t> build_pattern_table(std::span<const std::uint8_t> tiles,
                                              const BuildControl& control);

// Builds every table of a set (progress through control.progress, as a share of all entries).
PatternSet build_pattern_set(Heuristic kind, const BuildControl& control);

}  // namespace korvane::solver::small
