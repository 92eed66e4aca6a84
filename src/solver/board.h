// A board as callers hand it to the solver: its side and its cells in row order, 0 the blank.
// The goal is korvane's solved layout: 1 to side*side-1 in row order, the blank last.
//
// Contract: functions taking a Board expect a checked one (check_board gives no error): every
// value 0..side*side-1 exactly once. Search code has its own packed representations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane::solver {

struct Board {
  std::size_t side = 0;
  std::vector<std::uint32_t> cells;  // side*side values, row-major
};

// Whether the goal can be reached by sliding tiles: the permutation parity rule (with the
// blank's row counted on even sides). Side 1 is always solvable.
bool is_solvable(const Board& board);

// The two parities the rule compares: the permutation taking the goal to the board (the blank
// counted as the last value) and the blank's Manhattan distance from its goal corner.
struct ParityParts {
  bool odd_permutation = false;
  std::size_t blank_distance = 0;
};
ParityParts parity_parts(const Board& board);

}  // namespace korvane::solver
