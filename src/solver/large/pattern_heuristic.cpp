// The large-side pattern heuristic's value of a whole board.
#include "src/solver/large/pattern_heuristic.h"

namespace korvane::solver::large {

unsigned PatternHeuristic::init(const Grid& grid) {
  sum_[0] = sum_[1] = 0;
  for (std::size_t p = 0; p < set_->tiles.size(); ++p) {
    value_[0][p] = lookup(grid, p, false);
    value_[1][p] = lookup(grid, p, true);
    sum_[0] = static_cast<std::uint16_t>(sum_[0] + value_[0][p]);
    sum_[1] = static_cast<std::uint16_t>(sum_[1] + value_[1][p]);
  }
  return h_ = std::max(sum_[0], sum_[1]);
}

std::uint8_t PatternHeuristic::lookup(const Grid& grid, std::size_t p, bool transposed) const {
  return set_->table(p)[index(grid, p, transposed)];
}

}  // namespace korvane::solver::large
