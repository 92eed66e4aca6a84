// Heuristics of a whole board (heuristics.h): Manhattan distance and linear conflicts.
#include "src/solver/heuristics.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane::solver {
namespace {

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
  const Board b{c.side, c.side, c.cells};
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

// Rectangles, and goals other than the standard one: distances and lines are the goal's.
struct GoalCase {
  Board board;
  std::vector<std::uint32_t> goal;  // empty: the standard goal
  unsigned manhattan, conflict;
};

class AgainstAGoal : public ::testing::TestWithParam<GoalCase> {};

TEST_P(AgainstAGoal, MeasuresToItsCells) {
  const GoalCase& c = GetParam();
  EXPECT_EQ(manhattan_distance(c.board, c.goal), c.manhattan);
  EXPECT_EQ(linear_conflict(c.board, c.goal), c.conflict);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, AgainstAGoal,
    ::testing::Values(GoalCase{Board{2, 3, {3, 2, 1, 4, 5, 0}}, {}, 4, 8},
                      GoalCase{Board{3, 2, {1, 2, 3, 4, 5, 0}}, {}, 0, 0},
                      GoalCase{Board{3, 2, {1, 2, 3, 4, 5, 0}}, {0, 1, 2, 3, 4, 5}, 7, 7},
                      GoalCase{Board{1, 3, {2, 1, 0}}, {0, 1, 2}, 2, 4},
                      GoalCase{Board{2, 2, {0, 2, 1, 3}}, {0, 1, 2, 3}, 4, 4}));

}  // namespace
}  // namespace korvane::solver
