// Lower bounds on the number of moves that take a board of any shape to its goal, computed
// straight from a Board (no tables): the Manhattan distance and the Manhattan distance with
// linear conflicts.
//
// Contract: boards are checked (every value once); a goal is a permutation of the board's shape,
// an empty one the standard goal. Results saturate at UINT_MAX, which stays a lower bound. The
// linear-conflict penalty of a line is 2 x the fewest tiles to take out of it so that the tiles
// left, all in their goal line, stand in goal order (the line's length minus its longest
// increasing run); this keeps it admissible where counting conflicting pairs is not.
#ifndef KORVANE_SOLVER_HEURISTICS_H_
#define KORVANE_SOLVER_HEURISTICS_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "src/solver/board.h"

namespace korvane::solver {

unsigned manhattan_distance(const Board& board, std::span<const std::uint32_t> goal = {});
unsigned linear_conflict(const Board& board, std::span<const std::uint32_t> goal = {});

// The penalty (in moves) of one line: `goal_order` holds, in board order, the goal positions
// along the line of the tiles that belong in this line. 2 x (count - longest increasing run).
std::uint64_t line_conflict_penalty(std::span<const std::uint32_t> goal_order);

}  // namespace korvane::solver

#endif  // KORVANE_SOLVER_HEURISTICS_H_
