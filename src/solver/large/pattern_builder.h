// The builder of the large search's pattern tables. A pattern is a few tiles; its table
// holds, for every placement of those tiles (placement.h), the fewest moves OF THOSE TILES that
// bring them to their goal cells while the other tiles are indistinguishable and move for free
// (the blank's position is part of the search that builds the table and is minimised away).
// Tables of disjoint patterns add up to an admissible heuristic.
//
// Contract: build_pattern_table polls control.stop about every 64K placements and throws Stopped
// when it fires; it uses control.thread_count() threads; the result does not depend on their
// number.
#ifndef KORVANE_SOLVER_LARGE_PATTERN_BUILDER_H_
#define KORVANE_SOLVER_LARGE_PATTERN_BUILDER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "src/common/shape.h"
#include "src/solver/large/pattern_set.h"
#include "src/solver/tables/table_set.h"

namespace korvane::solver::large {

using tables::BuildControl;

// Distances to the standard goal of every placement of `tiles` (1 to kMaxPatternTiles distinct
// tiles of a board of 2 to 64 cells).
std::vector<std::uint8_t> build_pattern_table(common::Shape shape,
                                              std::span<const std::uint8_t> tiles,
                                              const BuildControl& control);

// Builds every table of a shape's set (progress through control.progress, as a share of all
// entries).
std::shared_ptr<const PatternSet> build_pattern_set(common::Shape shape, SetSize size,
                                                    const BuildControl& control);

}  // namespace korvane::solver::large

#endif  // KORVANE_SOLVER_LARGE_PATTERN_BUILDER_H_
