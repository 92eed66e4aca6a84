// Iterative-deepening A* on packed boards of side 2 to 4 (packed_board.h): f = g + W x h with
// an admissible h, optimal for W = 1 and at most W x optimal for W > 1 (every threshold is at
// most W times the optimal length, so the first solution found is within it).
//
// Contract (the front door, solve.cpp, checks the requests): the board is checked and solvable,
// of side 2 to 4, the weight finite and >= 1; heuristic is manhattan or linear_conflict (any of
// these sides) or a pattern set (4x4, pattern_set.h, through pattern_policy.h). Heuristic values
// are updated per move from the parent's, the previous move is never undone, nothing is allocated
// per node, and `stop` is polled every 4096 expanded nodes. Children are tried in the order U, D,
// L, R (pattern sets: in the order of their f, then U, D, L, R, their values raised by pathmax
// from parent to child and back), so a board and heuristic always give the same solution.
// Pattern-set searches past their first 512 nodes also skip a board met again in an iteration
// by a path no shorter, through 2^14 slots (256 KB) kept for later searches once one is done
// (up to 64 sets of them, 16 MB).
// `nodes` counts expanded nodes (those whose children were generated), over all iterations.
#ifndef KORVANE_SOLVER_SMALL_IDA_H_
#define KORVANE_SOLVER_SMALL_IDA_H_

#include <cstdint>
#include <string>

#include "src/solver/board.h"
#include "src/solver/options.h"
#include "src/solver/stop_control.h"

namespace korvane::solver::small {

struct PatternSet;  // pattern_set.h

// The largest weight searched by; larger ones are treated as this one.
inline constexpr double kMaxWeight = 100.0;

// A solution: moves, nodes and the lower bound (h of the start); heuristic and seconds are left
// to the caller. manhattan or linear_conflict; pattern sets through the overload below.
SearchResult search(const Board& board, Heuristic heuristic, double weight,
                    const StopControl& stop);
SearchResult search(const Board& board, const PatternSet& patterns, double weight,
                    const StopControl& stop);

}  // namespace korvane::solver::small

#endif  // KORVANE_SOLVER_SMALL_IDA_H_
