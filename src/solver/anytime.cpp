// The anytime search: the first solution, then bounded searches with falling weights until the
// deadline or a proof of optimality.
#include "src/solver/anytime.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace korvane::solver {
namespace {

// The weights of the improving searches of larger boards, in turn; each is searched again
// while it finds a shorter solution (the ceiling falls, so the next search differs). Once the
// ceiling is below W x the bound it is what limits a search, and the weight shapes only its
// first weighted iteration (measured: other schedules give the same lengths on the test sets).
// Each search proves its bound again from h: starting it at the bound proven already was tried
// and made the lengths longer on 6x6 and 7x7 (the first proving iteration, at that bound, took
// the time that cheap ones and the beams between them would have had).
// The last, 1, ends with an optimal solution or the proof that the best one is.
constexpr std::array<double, 9> kLargeWeights{2.0, 1.6, 1.4, 1.3, 1.2, 1.15, 1.1, 1.05, 1.0};
// Small boards: an optimal search takes milliseconds.
constexpr std::array<double, 1> kSmallWeights{1.0};

std::span<const double> schedule(bool optimal_at_once) {
  if (optimal_at_once) return kSmallWeights;
  return kLargeWeights;
}

}  // namespace

SearchResult anytime(const AnytimeWork& work, const StopControl& stop) {
  SearchResult best;
  best.moves = work.first(stop);
  best.lower_bound = std::min<std::size_t>(work.lower_bound, best.moves.size());
  for (const double weight : schedule(work.optimal_at_once)) {
    for (;;) {
      if (best.moves.size() <= best.lower_bound) return best;  // proven optimal
      const auto below = static_cast<unsigned>(best.moves.size());
      unsigned proven = 0;
      SearchResult found;
      try {
        found = work.improve(weight, below, proven, stop);
      } catch (const Stopped& e) {
        if (e.why != Stopped::Why::time_limit) throw;
        best.lower_bound = std::max(best.lower_bound, std::min(proven, below));
        return best;
      }
      best.nodes += found.nodes;
      best.lower_bound =
          std::max(best.lower_bound, std::min(std::max(found.lower_bound, proven), below));
      if (found.lower_bound >= below || found.moves.size() >= below) break;
      best.moves = std::move(found.moves);
    }
  }
  return best;
}

}  // namespace korvane::solver
