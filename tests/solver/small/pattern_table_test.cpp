// The 4x4 pattern tables from the builder against a plain breadth-first search of their abstract
// space written here, and the placement ranks they are indexed by.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "src/solver/small/pattern_builder.h"
#include "src/solver/small/placement.h"
#include "tests/common/puzzle.h"

namespace korvane::solver::small {
namespace {

// States: the cells of the pattern tiles and the blank's cell. The blank swapping with a
// non-pattern cell costs 0, with a pattern tile 1 (0-1 BFS from every goal state, the blank
// anywhere outside the pattern). An entry is the least cost over the blank's cells.
std::vector<std::uint8_t> plain_table(const std::vector<std::uint8_t>& tiles) {
  const unsigned k = static_cast<unsigned>(tiles.size());
  const std::uint64_t placements = placement_count(k);
  std::vector<unsigned> cost(placements * 16, ~0u);
  std::deque<std::pair<std::uint64_t, unsigned>> queue;  // (placement, blank)
  std::vector<std::uint8_t> goal(k);
  for (unsigned i = 0; i < k; ++i) goal[i] = static_cast<std::uint8_t>(tiles[i] - 1);
  const std::uint64_t start = placement_rank(goal.data(), k);
  cost[start * 16 + 15] = 0;
  queue.emplace_back(start, 15);
  while (!queue.empty()) {
    const auto [p, blank] = queue.front();
    queue.pop_front();
    const unsigned c0 = cost[p * 16 + blank];
    std::uint8_t cells[8];
    placement_unrank(p, k, cells);
    const int r = static_cast<int>(blank / 4), c = static_cast<int>(blank % 4);
    const int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
    for (int d = 0; d < 4; ++d) {
      const int nr = r + dr[d], nc = c + dc[d];
      if (nr < 0 || nr > 3 || nc < 0 || nc > 3) continue;
      const unsigned to = static_cast<unsigned>(nr * 4 + nc);
      std::uint8_t next[8];
      std::copy(cells, cells + k, next);
      unsigned step = 0;
      for (unsigned i = 0; i < k; ++i) {
        if (next[i] == to) {
          next[i] = static_cast<std::uint8_t>(blank);
          step = 1;
        }
      }
      const std::uint64_t q = placement_rank(next, k);
      if (c0 + step >= cost[q * 16 + to]) continue;
      cost[q * 16 + to] = c0 + step;
      if (step == 0) {
        queue.emplace_front(q, to);
      } else {
        queue.emplace_back(q, to);
      }
    }
  }
  std::vector<std::uint8_t> table(placements, kPatternUnset);
  for (std::uint64_t p = 0; p < placements; ++p) {
    unsigned best = ~0u;
    for (unsigned b = 0; b < 16; ++b) best = std::min(best, cost[p * 16 + b]);
    table[p] = static_cast<std::uint8_t>(best);
  }
  return table;
}

struct Pattern {
  std::vector<std::uint8_t> tiles;
  unsigned threads;
};

class PatternTable : public ::testing::TestWithParam<Pattern> {};

TEST_P(PatternTable, MatchesAPlainSearchOfItsAbstraction) {
  const Pattern& pattern = GetParam();
  BuildControl control;
  control.threads = pattern.threads;
  const auto built = build_pattern_table(pattern.tiles, control);
  const auto expected = plain_table(pattern.tiles);
  ASSERT_EQ(built.size(), expected.size());
  for (std::size_t i = 0; i < built.size(); ++i) {
    ASSERT_EQ(built[i], expected[i]) << "placement " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(SmallPatterns, PatternTable,
                         ::testing::Values(Pattern{{15}, 1}, Pattern{{1, 2}, 1},
                                           Pattern{{6, 11}, 3}, Pattern{{1, 5, 6}, 1},
                                           Pattern{{14, 15, 12}, 4}, Pattern{{2, 3, 4, 8}, 2}));

TEST(PatternTable, PlacementsRoundTripThroughTheirIndex) {
  korvane::testing::TestRandom rng(7);
  for (unsigned k = 1; k <= 8; ++k) {
    const std::uint64_t n = placement_count(k);
    for (int trial = 0; trial < 2000; ++trial) {
      const std::uint64_t index = trial == 0   ? 0
                                  : trial == 1 ? n - 1
                                               : rng.below(static_cast<std::uint32_t>(n));
      std::uint8_t cells[8];
      placement_unrank(index, k, cells);
      std::uint32_t used = 0;
      for (unsigned i = 0; i < k; ++i) {
        ASSERT_LT(cells[i], 16);
        ASSERT_FALSE(used & (1u << cells[i]));
        used |= 1u << cells[i];
      }
      ASSERT_EQ(placement_rank(cells, k), index) << "k " << k;
    }
  }
  EXPECT_EQ(placement_count(8), 518918400u);
}

TEST(PatternTable, RefusesBadPatterns) {
  const BuildControl control;
  const std::vector<std::vector<std::uint8_t>> bad = {
      {}, {0}, {16}, {3, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
  for (const auto& tiles : bad) {
    EXPECT_THROW(build_pattern_table(tiles, control), std::invalid_argument);
  }
}

}  // namespace
}  // namespace korvane::solver::small
