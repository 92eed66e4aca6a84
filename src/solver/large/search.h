// Search for boards of any shape and any goal (the squares of sides above 4 and every other
// shape): optimal with weight 1 (possibly hours on 5x5), bounded-suboptimal with weight W > 1
// (length <= W x optimal), on boards of up to 64 cells packed a byte a cell and larger ones in
// the wide layouts of board.h, with pattern databases for the shapes that have them (cached like
// the 4x4 tables) and Manhattan distance with linear conflicts elsewhere.
//
// The search proves a lower bound B on the optimal length and looks for a solution no longer
// than W x B, interleaved. B starts at h rounded up to the solutions' parity (every solution moves
// the blank to its goal cell, so all have the parity of its distance there); each unweighted
// iteration of iterative deepening under B that fails proves the optimal length is at least the
// smallest g + h it cut off, and B rises to that (by 2 at least). Between them, a weighted
// iteration (f = g + W x h under W x B, 32768 nodes at most) and beams (beam.h, each
// twice as wide, while they have cost less than four times the proving) look for a solution
// within W x B; any found is returned with B as lower_bound, so length <= W x lower_bound and
// lower_bound <= optimal hold by construction. W = 1 runs the unweighted iterations alone
// (optimal). Every search prunes nodes with g + h above its cost, children are tried in order of
// h, and a transposition table (grown with the iterations, at most 100 MB on 5x5 and 128 MB on
// 8x8 per search; the beams' memory, up to about 150 MB, comes on top; a wide board's within
// the shares of limits.h) skips boards reached again no shallower. It also serves squares of
// sides 2 to 4 (tests compare it with the optimal core there).
//
// Contract (the front door, solve.cpp, checks the requests): the cells are checked and solvable
// to the goal, which is empty (the standard goal) or a board of the same shape; the heuristic is
// manhattan, linear_conflict or, with pattern tables of the board's shape (pattern_set.h: the
// standard goal, a compact board), pdb_5x5 or pdb; the weight is finite and >= 1. A wide search
// whose smallest working set would not fit in the memory available throws MemoryRefused before
// it starts (limits.h). Polls `stop` every 4096 nodes (a wide board: as often in time) and throws
// Stopped. No allocation per node; deterministic; safe from many threads at once.
#ifndef KORVANE_SOLVER_LARGE_SEARCH_H_
#define KORVANE_SOLVER_LARGE_SEARCH_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "src/common/shape.h"
#include "src/solver/options.h"
#include "src/solver/stop_control.h"

namespace korvane::solver::large {

struct PatternSet;  // pattern_set.h

// A board to solve and the goal to solve it to.
struct Problem {
  common::Shape shape;
  std::span<const std::uint32_t> cells;  // checked, solvable to the goal
  std::span<const std::uint32_t> goal;   // a board of the same shape; empty: the standard goal
};

// What a search that improves on a known solution (anytime.h) asks beyond the weight: only a
// solution shorter than `below`; `proven`, when set, follows the lower bound as it rises, so
// that a search stopped by its deadline still tells what it proved.
struct Ceiling {
  unsigned below = std::numeric_limits<unsigned>::max();
  unsigned* proven = nullptr;
};

// A solution within weight x optimal and shorter than ceiling.below: moves, nodes and the lower
// bound proven (heuristic as given; seconds left 0). A lower_bound of ceiling.below or more
// comes with no moves: it proves that no solution is shorter.
SearchResult search(const Problem& problem, Heuristic heuristic, double weight,
                    const StopControl& stop, const PatternSet* set, const Ceiling& ceiling = {});

// The heuristic's value on the board (a search's lower_bound is at least this).
unsigned lower_bound(const Problem& problem, Heuristic heuristic, const PatternSet* set);

}  // namespace korvane::solver::large

#endif  // KORVANE_SOLVER_LARGE_SEARCH_H_
