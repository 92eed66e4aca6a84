// Random boards: solvable, a permutation, the same per seed, and uniform over solvable boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "src/common/random.h"
#include "src/solver/board.h"
#include "src/solver/heuristics.h"

namespace korvane::solver {
namespace {

TEST(RandomBoard, SolvablePermutationsFixedBySeed) {
  for (std::size_t side : {1u, 2u, 3u, 4u, 7u}) {
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
      const Board b = random_solvable_board(side, seed);
      ASSERT_EQ(b.side, side);
      std::vector<std::uint32_t> sorted = b.cells;
      std::sort(sorted.begin(), sorted.end());
      for (std::uint32_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], i);
      EXPECT_TRUE(is_solvable(b));
      EXPECT_EQ(random_solvable_board(side, seed).cells, b.cells);
    }
  }
  EXPECT_NE(random_solvable_board(4, 1).cells, random_solvable_board(4, 2).cells);
  EXPECT_THROW(random_solvable_board(0, 1), std::invalid_argument);
}

// The 12 solvable 2x2 boards each come up about 1/12 of the time (a generous bound: a biased
// shuffle or a skewed repair of unsolvable boards misses it by far).
TEST(RandomBoard, UniformOverTheSolvable2x2Boards) {
  std::map<std::vector<std::uint32_t>, int> counts;
  const int draws = 24000;
  for (int seed = 0; seed < draws; ++seed) ++counts[random_solvable_board(2, seed).cells];
  EXPECT_EQ(counts.size(), 12u);
  for (const auto& [cells, n] : counts) {
    EXPECT_NEAR(n, draws / 12, 200);
  }
}

// The admissible conflict penalty removes the fewest tiles: a reversed goal row of three
// costs 4 extra moves (two tiles out), not 6 (three conflicting pairs).
struct Case {
  std::size_t side;
  std::vector<std::uint32_t> cells;
  unsigned manhattan, conflict;
};

class LineConflict : public ::testing::TestWithParam<Case> {};

TEST_P(LineConflict, PenaltyCountsTheTilesToRemove) {
  const Case& c = GetParam();
  const Board b{c.side, c.cells};
  EXPECT_EQ(manhattan_distance(b), c.manhattan);
  EXPECT_EQ(linear_conflict(b), c.conflict);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, LineConflict,
    ::testing::Values(Case{3, {1, 2, 3, 4, 5, 6, 7, 8, 0}, 0, 0},
                      Case{3, {3, 2, 1, 4, 5, 6, 7, 8, 0}, 4, 8},
                      Case{3, {2, 1, 3, 4, 5, 6, 7, 8, 0}, 2, 4},
                      Case{3, {7, 2, 3, 4, 5, 6, 1, 8, 0}, 4, 8},
                      Case{4, {4, 3, 2, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}, 8, 14},
                      Case{2, {3, 1, 2, 0}, 4, 4}));

}  // namespace
}  // namespace korvane::solver
