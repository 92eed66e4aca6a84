// The start boards against the tests' own rules: solvability, uniform draws, scrambles.
#include "src/gym/start_board.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "tests/gym/gym_test_support.h"

namespace korvane::testing {
namespace {

// Checks boards from the gym's drawing functions and from the test helper walk with separate
// helpers: a permutation check, inversion counting, Manhattan sums and breadth-first distances.
// The parameterized tests take the side as their parameter and work on a flat vector of cells in
// which 0 is the blank. The last test counts 2x2 draws per board to see that they come out even.
class StartBoard : public ::testing::TestWithParam<std::size_t> {};

TEST_P(StartBoard, SolvableAgreesWithWalksAndSwaps) {
  const std::size_t side = GetParam();
  for (unsigned seed = 0; seed < 30; ++seed) {
    Cells cells = walk(side, 3 + seed, seed);
    ASSERT_TRUE(gym::solvable(side, cells.data())) << "seed " << seed;
    // Two tiles swapped: the other half of the permutations.
    const std::size_t a = cells[0] == 0 ? 1 : 0, b = cells[2] == 0 ? 3 : 2;
    // One index is 0 or 1 and the other 2 or 3, each chosen to avoid the blank, so two distinct
    // tiles trade places even on 2x2. The permutation's parity flips while the blank stays put, so
    // solvability must flip.
    std::swap(cells[a], cells[b]);
    EXPECT_FALSE(gym::solvable(side, cells.data())) << "seed " << seed;
  }
}

TEST_P(StartBoard, UniformDrawsAreSolvableNonGoalPermutations) {
  const std::size_t side = GetParam();
  gym::Rng rng(side);
  Cells cells(side * side);
  for (int i = 0; i < 300; ++i) {
    gym::draw_uniform(side, rng, cells.data());
    ASSERT_TRUE(is_permutation_of_cells(cells));
    EXPECT_TRUE(solvable_by_inversions(cells, side));
    EXPECT_FALSE(goal(cells));
  }
}

TEST_P(StartBoard, ScrambledDrawsAreWalksOfTheirLength) {
  const std::size_t side = GetParam();
  gym::Rng rng(side);
  Cells cells(side * side);
  for (const std::uint32_t moves : {1u, 4u, 30u}) {
    for (int i = 0; i < 40; ++i) {
      gym::draw_scrambled(side, moves, rng, cells.data());
      ASSERT_TRUE(is_permutation_of_cells(cells));
      EXPECT_FALSE(goal(cells));
      // A move shifts one tile by one cell, so the Manhattan sum grows by at most one per move;
      // for 4 moves the limit is 5, with one move of slack.
      EXPECT_LE(manhattan_of(cells, side), moves + 1);
      if (side <= 3) {
        const int d = bfs_distance(std::span<const std::uint8_t>(cells), side);
        EXPECT_GE(d, 1);
        EXPECT_LE(d, static_cast<int>(moves + 1));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, StartBoard, ::testing::ValuesIn(kSides), side_name);

// 2x2 has 11 solvable boards besides the goal: 11000 draws give each about 1000 (more than
// five standard deviations from 850 and 1150).
TEST(StartBoardUniform, EverySolvableNonGoalBoardOfSideTwoAsOften) {
  gym::Rng rng(1);
  std::map<std::uint64_t, int> counts;
  const auto& distances = bfs_distances(2);
  Cells cells(4);
  for (int i = 0; i < 11000; ++i) {
    gym::draw_uniform(2, rng, cells.data());
    const std::uint64_t key = board_key(std::span<const std::uint8_t>(cells));
    ASSERT_TRUE(distances.contains(key) && distances.at(key) > 0);
    ++counts[key];
  }
  // A board never drawn has no entry for the loop below to test, so its absence shows up only in
  // this count.
  ASSERT_EQ(counts.size(), 11u);
  for (const auto& [board, count] : counts) {
    EXPECT_GT(count, 850);
    EXPECT_LT(count, 1150);
  }
}

}  // namespace
}  // namespace korvane::testing
