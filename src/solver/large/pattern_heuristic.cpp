// The large search's pattern heuristic's value of a whole board.
#include "src/solver/large/pattern_heuristic.h"

namespace korvane::solver::large {

template <SecondSum kSecond>
unsigned BasicPatternHeuristic<kSecond>::init(const Grid& grid) {
  sum_[0] = sum_[1] = 0;
  for (std::size_t p = 0; p < set_->tiles.size(); ++p) {
    for (int s = 0; s < kLookups; ++s) {
      // Two partitions: the first's patterns in the first sum, the rest in the second.
      if (kSecond == SecondSum::second_split && (s == 1) != (p >= set_->split_at)) continue;
      value_[s][p] = set_->table(p)[index(grid, p, s == 1)];
      sum_[s] = static_cast<std::uint16_t>(sum_[s] + value_[s][p]);
    }
  }
  return h_ = std::max(sum_[0], sum_[1]);
}

template class BasicPatternHeuristic<SecondSum::transposed>;
template class BasicPatternHeuristic<SecondSum::none>;
template class BasicPatternHeuristic<SecondSum::second_split>;

}  // namespace korvane::solver::large
