// The anytime search: a valid solution at once, then searches that shorten it while the deadline
// allows, each bounded by the best length so far; what it returns is the best solution found and
// the highest lower bound proven on the way.
//
// Contract: the work is the caller's (the front door, solve.cpp, wires the fast solver and the
// searches of the board): `first` gives a valid solution under `stop`; `improve(weight,
// below, proven, stop)` gives a solution shorter than `below` within weight x optimal, or a
// result whose lower_bound is at least `below` (none is shorter), and keeps `proven` at the bound
// it has proven so far. anytime() stops at the deadline (a search stopped by its time limit
// keeps what it proved) or once the best length equals the bound (proven optimal); with no
// solution at the deadline, or on a cancel, Stopped propagates. Every lower bound it is handed
// must be proven: the one it returns is their maximum.
#ifndef KORVANE_SOLVER_ANYTIME_H_
#define KORVANE_SOLVER_ANYTIME_H_

#include <cstddef>
#include <functional>
#include <string>

#include "src/solver/options.h"
#include "src/solver/stop_control.h"

namespace korvane::solver {

struct AnytimeWork {
  bool optimal_at_once = false;  // an optimal search takes milliseconds: the only one
  unsigned lower_bound = 0;      // proven before any search (a heuristic's value)
  std::function<std::string(const StopControl& stop)> first;
  std::function<SearchResult(double weight, unsigned below, unsigned& proven,
                             const StopControl& stop)>
      improve;
};

// The best solution found before stop's deadline: moves, the nodes of the searches that ended,
// and the proven lower_bound (moves.size() == lower_bound: optimal).
SearchResult anytime(const AnytimeWork& work, const StopControl& stop);

}  // namespace korvane::solver

#endif  // KORVANE_SOLVER_ANYTIME_H_
