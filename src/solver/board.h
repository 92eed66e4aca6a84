// A board as callers hand it to the solver: its shape (rows x cols) and its cells in row order,
// 0 the blank. Without a goal named, the goal is the standard layout: 1 to rows*cols-1 in row
// order, the blank last (korvane's solved layout on squares).
//
// Contract: functions taking a Board expect a checked one (board_error gives no error): rows and
// cols 1 to kMaxSide, every value 0..rows*cols-1 exactly once. Search code has its own packed
// representations.
#ifndef KORVANE_SOLVER_BOARD_H_
#define KORVANE_SOLVER_BOARD_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/common/board_rules.h"
#include "src/common/shape.h"

namespace korvane::solver {

// The most rows and the most columns a board may have: every value 0..rows*cols-1 fits the
// solver's 32-bit cells.
inline constexpr std::size_t kMaxSide = 65535;

struct Board {
  std::size_t rows = 0, cols = 0;
  std::vector<std::uint32_t> cells;  // rows*cols values, row-major

  common::Shape shape() const { return {rows, cols}; }
};

using common::ParityParts;

// Whether the standard goal can be reached by sliding tiles (common::is_solvable). A single cell
// is always solvable.
bool is_solvable(const Board& board);
ParityParts parity_parts(const Board& board);

// A board drawn uniformly from the boards of a shape that reach the standard goal
// (common::draw_solvable), the same board for the same seed on every platform; for tests and
// benchmarks. 1x1 gives {0}; a dimension of 0 or above kMaxSide throws std::invalid_argument;
// std::bad_alloc propagates.
Board random_solvable_board(common::Shape shape, std::uint64_t seed);
// The square of this side.
Board random_solvable_board(std::size_t side, std::uint64_t seed);

}  // namespace korvane::solver

#endif  // KORVANE_SOLVER_BOARD_H_
