// A board as callers hand it to the solver: its side and its cells in row order, 0 the blank.
// The goal is korvane's solved layout: 1 to side*side-1 in row order, the blank last.
//
// Contract: functions taking a Board expect a checked one (check_board gives no error): every
// value 0..side*side-1 exactly once. Search code has its own packed representations.
#ifndef KORVANE_SOLVER_BOARD_H_
#define KORVANE_SOLVER_BOARD_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/common/board_rules.h"

namespace korvane::solver {

// The largest side accepted: every value 0..side*side-1 fits the solver's 32-bit cells.
inline constexpr std::size_t kMaxSide = 65535;

struct Board {
  std::size_t side = 0;
  std::vector<std::uint32_t> cells;  // side*side values, row-major
};

using common::ParityParts;

// Whether the goal can be reached by sliding tiles (common::is_solvable). Side 1 is always
// solvable.
bool is_solvable(const Board& board);
ParityParts parity_parts(const Board& board);

// A board drawn uniformly from the solvable boards of a side (common::draw_solvable), the same
// board for the same seed on every platform; for tests and benchmarks. Side 1 gives {0}; side 0
// or above kMaxSide throws std::invalid_argument; std::bad_alloc propagates.
Board random_solvable_board(std::size_t side, std::uint64_t seed);

}  // namespace korvane::solver

#endif  // KORVANE_SOLVER_BOARD_H_
