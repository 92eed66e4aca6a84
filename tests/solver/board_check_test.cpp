// Checks of boards from outside (board_check.h): the first fault and its text, the same rule on
// a Board for the front door, and why a board cannot be solved.
#include "src/solver/board_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace korvane::solver {
namespace {

struct FaultCase {
  std::string name;
  std::size_t side;
  std::vector<std::int64_t> values;
  std::string fault;  // "" for a good board
};

class MakeBoard : public testing::TestWithParam<FaultCase> {};

TEST_P(MakeBoard, ReportsTheFirstFault) {
  const FaultCase& c = GetParam();
  Board out;
  EXPECT_EQ(make_board(c.side, c.values, out), c.fault);
  if (c.fault.empty()) {
    EXPECT_EQ(out.side, c.side);
    EXPECT_EQ(out.cells, std::vector<std::uint32_t>(c.values.begin(), c.values.end()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, MakeBoard,
    testing::Values(
        FaultCase{"side1", 1, {0}, ""}, FaultCase{"side2", 2, {3, 1, 0, 2}, ""},
        FaultCase{"negative", 2, {1, 2, -1, 0}, "cell (1, 0) holds -1, expected 0 to 3"},
        FaultCase{"too_big", 2, {1, 2, 3, 4}, "cell (1, 1) holds 4, expected 0 to 3"},
        FaultCase{"range_before_repeat", 2, {1, 1, 9, 0}, "cell (1, 0) holds 9, expected 0 to 3"},
        FaultCase{"repeat",
                  2,
                  {1, 1, 3, 0},
                  "tile 1 appears twice, at (0, 0) and (0, 1), and tile 2 is missing"},
        FaultCase{"blank_twice",
                  3,
                  {0, 1, 2, 3, 4, 5, 6, 7, 0},
                  "the blank appears twice, at (0, 0) and (2, 2), and tile 8 is missing"},
        FaultCase{"blank_missing",
                  2,
                  {1, 2, 3, 3},
                  "tile 3 appears twice, at (1, 0) and (1, 1), and the blank is missing"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// The front door's guard: make_board's rule and texts on a Board, and the shape's own text.
TEST(BoardError, MakeBoardsRuleAndTheShape) {
  EXPECT_EQ(board_error(Board{2, {3, 1, 0, 2}}), "");
  EXPECT_EQ(board_error(Board{2, {1, 2, 3, 4}}), "cell (1, 1) holds 4, expected 0 to 3");
  EXPECT_EQ(board_error(Board{3, {0, 1, 2, 3, 4, 5, 6, 7, 0}}),
            "the blank appears twice, at (0, 0) and (2, 2), and tile 8 is missing");
  const std::string shape = "a board needs side x side cells and a side of 1 to 65535";
  EXPECT_EQ(board_error(Board{0, {}}), shape);
  EXPECT_EQ(board_error(Board{3, {1, 2, 3, 4, 5, 6, 7, 0}}), shape);
  EXPECT_EQ(board_error(Board{kMaxSide + 1, {}}), shape);
}

// The reason is given exactly when is_solvable says no, on every side.
TEST(UnsolvableReason, AgreesWithIsSolvable) {
  std::mt19937 rng(7);
  for (std::size_t side = 1; side <= 7; ++side) {
    for (int k = 0; k < 200; ++k) {
      Board b{side, std::vector<std::uint32_t>(side * side)};
      for (std::uint32_t v = 0; v < b.cells.size(); ++v) b.cells[v] = v;
      std::shuffle(b.cells.begin(), b.cells.end(), rng);
      const std::string reason = unsolvable_reason(b);
      EXPECT_EQ(reason.empty(), is_solvable(b));
      if (!reason.empty()) {
        EXPECT_EQ(reason.rfind("the board cannot be solved: ", 0), 0u);
      }
    }
  }
}

TEST(UnsolvableReason, NamesBothParities) {
  const Board swapped{3, {1, 2, 3, 4, 5, 6, 8, 0, 7}};
  EXPECT_EQ(unsolvable_reason(swapped),
            "the board cannot be solved: its cells are an even permutation of the goal but the "
            "blank is 1 move from its goal cell, an odd number (every move changes both "
            "parities)");
}

}  // namespace
}  // namespace korvane::solver
