// Boards: the solvability rule, and random boards: solvable, a permutation, the same per seed,
// and uniform over the solvable boards.
#include "src/solver/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace korvane::solver {
namespace {

struct ParityCase {
  std::string name;
  Board board;
  bool solvable;
};

class Parity : public testing::TestWithParam<ParityCase> {};

TEST_P(Parity, MatchesTheRule) {
  EXPECT_EQ(is_solvable(GetParam().board), GetParam().solvable);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, Parity,
    testing::Values(ParityCase{"side1", {1, 1, {0}}, true},
                    ParityCase{"side2_goal", {2, 2, {1, 2, 3, 0}}, true},
                    ParityCase{"side2_blank_up", {2, 2, {1, 0, 3, 2}}, true},
                    ParityCase{"side2_swapped", {2, 2, {2, 1, 3, 0}}, false},
                    ParityCase{"side3_goal", {3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 0}}, true},
                    ParityCase{"side3_87", {3, 3, {1, 2, 3, 4, 5, 6, 8, 7, 0}}, false},
                    ParityCase{"side3_blank_centre", {3, 3, {1, 2, 3, 4, 0, 6, 7, 5, 8}}, true},
                    ParityCase{"side4_1514",
                               {4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14, 0}},
                               false},
                    ParityCase{"side4_blank_up",
                               {4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 13, 14, 15, 12}},
                               true}),
    [](const testing::TestParamInfo<ParityCase>& info) { return info.param.name; });

TEST(RandomBoard, SolvablePermutationsFixedBySeed) {
  for (std::size_t side : {1u, 2u, 3u, 4u, 7u}) {
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
      const Board b = random_solvable_board(side, seed);
      ASSERT_EQ(b.rows, side);
      ASSERT_EQ(b.cols, side);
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

}  // namespace
}  // namespace korvane::solver
