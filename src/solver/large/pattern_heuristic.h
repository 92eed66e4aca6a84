// The large search's heuristic over a pattern set (pattern_set.h), in the shape of its heuristics
// (heuristics.h): the tables' sum on the board and, mirrored (a square, whose transposition maps
// the goal onto itself, tile labels relabelled), the larger of that and the sum on the board
// transposed; on a set of two partitions (pattern_set.h), the larger of their sums; updated per
// move with only the moved tile's tables looked up again, their entries
// asked for early.
//
// Contract: the set outlives the heuristic and is of the geometry's shape and goal (the standard
// one); a mirrored heuristic needs a mirrored geometry (board.h).
#ifndef KORVANE_SOLVER_LARGE_PATTERN_HEURISTIC_H_
#define KORVANE_SOLVER_LARGE_PATTERN_HEURISTIC_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/solver/large/board.h"
#include "src/solver/large/pattern_set.h"
#include "src/solver/large/placement.h"

namespace korvane::solver::large {

// What the second sum is over: none, the board transposed, the set's second partition.
enum class SecondSum : std::uint8_t { none, transposed, second_split };

// Heuristic over a pattern set (see heuristics.h for the shape of a heuristic).
template <SecondSum kSecond>
class BasicPatternHeuristic {
 public:
  using Layout = CompactLayout;
  struct Eval {
    const std::uint8_t* entry[2];  // the first sum's, the second's
    std::uint16_t h;
    std::uint16_t sum[2];
    std::uint8_t pattern[2];
    std::uint8_t value[2];
  };
  struct Saved {
    std::uint16_t h;
    std::uint16_t sum[2];
    std::uint8_t value[2];
  };

  BasicPatternHeuristic(const Geometry& geo, const PatternSet& set) : geo_(&geo), set_(&set) {}

  unsigned init(const Grid& grid);
  // Finds the child's table entries and asks for them early; finish() reads them, so the
  // loads of several children overlap.
  Eval eval(const Grid& grid, std::uint8_t tile, std::uint8_t, std::uint8_t) const {
    Eval e;
    // On the transposed board the tile that moved is the mirror of this one.
    e.pattern[0] = set_->pattern_of[tile];
    e.pattern[1] = kMirrored                            ? set_->pattern_of[geo_->mirror_tile[tile]]
                   : kSecond == SecondSum::second_split ? set_->alt_pattern_of[tile]
                                                        : 0;
    for (int s = 0; s < kLookups; ++s) {
      e.entry[s] = set_->table(e.pattern[s]) + index(grid, e.pattern[s], s == 1);
      __builtin_prefetch(e.entry[s]);
    }
    return e;
  }
  void finish(Eval& e) const {
    for (int s = 0; s < kLookups; ++s) {
      e.value[s] = *e.entry[s];
      e.sum[s] = static_cast<std::uint16_t>(sum_[s] - value_[s][e.pattern[s]] + e.value[s]);
    }
    e.h = kLookups == 2 ? std::max(e.sum[0], e.sum[1]) : e.sum[0];
  }
  static unsigned value(const Eval& e) { return e.h; }
  Saved commit(const Eval& e) {
    Saved s{h_, {sum_[0], sum_[1]}, {value_[0][e.pattern[0]], value_[1][e.pattern[1]]}};
    h_ = e.h;
    for (int k = 0; k < kLookups; ++k) {
      sum_[k] = e.sum[k];
      value_[k][e.pattern[k]] = e.value[k];
    }
    return s;
  }
  void revert(const Eval& e, const Saved& s) {
    h_ = s.h;
    for (int k = 0; k < kLookups; ++k) {
      sum_[k] = s.sum[k];
      value_[k][e.pattern[k]] = s.value[k];
    }
  }
  unsigned h() const { return h_; }

 private:
  static constexpr bool kMirrored = kSecond == SecondSum::transposed;
  static constexpr int kLookups = kSecond == SecondSum::none ? 1 : 2;
  std::uint64_t index(const Grid& grid, std::size_t p, bool transposed) const {
    const std::vector<std::uint8_t>& tiles = set_->tiles[p];
    std::uint8_t cells[kMaxPatternTiles];
    const std::size_t k = tiles.size();
    for (std::size_t i = 0; i < k; ++i) {
      cells[i] = kMirrored && transposed ? geo_->transpose[grid.pos[geo_->mirror_tile[tiles[i]]]]
                                         : grid.pos[tiles[i]];
    }
    return placement_rank(cells, static_cast<unsigned>(k), geo_->cells);
  }

  const Geometry* geo_;
  const PatternSet* set_;
  std::uint16_t h_ = 0;
  std::uint16_t sum_[2] = {};
  std::uint8_t value_[2][kMaxCells] = {};
};

extern template class BasicPatternHeuristic<SecondSum::transposed>;
extern template class BasicPatternHeuristic<SecondSum::none>;
extern template class BasicPatternHeuristic<SecondSum::second_split>;

// On squares (the transposed lookup), on other rectangles with one partition, with two.
using PatternHeuristic = BasicPatternHeuristic<SecondSum::transposed>;
using PlainPatternHeuristic = BasicPatternHeuristic<SecondSum::none>;
using SplitPatternHeuristic = BasicPatternHeuristic<SecondSum::second_split>;

}  // namespace korvane::solver::large

#endif  // KORVANE_SOLVER_LARGE_PATTERN_HEURISTIC_H_
