// Checks of boards from outside (board_check.h): the first fault and its text on every shape,
// the same rule on a Board for the front door, and why a board cannot reach its goal.
#include "src/solver/board_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace korvane::solver {
namespace {

using common::Shape;

// Pins down the exact texts given for malformed and unsolvable boards. Raw values go through
// make_board, ready-made Board objects through board_error, and both must word the same fault
// identically; an empty string means that nothing is wrong. Well-formed boards then go to
// unsolvable_reason, which is compared with is_solvable on random shuffles and with full sentences
// on chosen boards. The two case tables feed parameterized tests, and each case's name becomes
// part of its test's name.
struct FaultCase {
  std::string name;
  Shape shape;
  // Signed and wider than a Board's cells, so that a value such as -1 can be passed in and quoted
  // unchanged in the fault.
  std::vector<std::int64_t> values;
  std::string fault;  // "" for a good board
};

class MakeBoard : public testing::TestWithParam<FaultCase> {};

TEST_P(MakeBoard, ReportsTheFirstFault) {
  const FaultCase& c = GetParam();
  Board out;
  EXPECT_EQ(make_board(c.shape, c.values, out), c.fault);
  // The output board is compared only for good input; after a fault the test expects nothing of
  // its contents.
  if (c.fault.empty()) {
    EXPECT_EQ(out.shape(), c.shape);
    EXPECT_EQ(out.cells, std::vector<std::uint32_t>(c.values.begin(), c.values.end()));
  }
}

// Cell index i is reported as (i / cols, i % cols): in too_big_3x2 the 9 is at index 4, and with 2
// columns that is (2, 0). Faults have a rank, not just a position: range_before_repeat has its
// second 1 at index 1 and the 9 at index 2, yet the 9 is reported. A repeat also names the absent
// value, as {1, 1, 3, 0} lacks 2.
INSTANTIATE_TEST_SUITE_P(
    Boards, MakeBoard,
    testing::Values(
        FaultCase{"side1", {1, 1}, {0}, ""}, FaultCase{"side2", {2, 2}, {3, 1, 0, 2}, ""},
        FaultCase{"row", {1, 3}, {1, 0, 2}, ""}, FaultCase{"column", {3, 1}, {2, 0, 1}, ""},
        FaultCase{"negative", {2, 2}, {1, 2, -1, 0}, "cell (1, 0) holds -1, expected 0 to 3"},
        FaultCase{"too_big", {2, 2}, {1, 2, 3, 4}, "cell (1, 1) holds 4, expected 0 to 3"},
        // Positions are (row, column) of the shape, the range its cell count.
        FaultCase{
            "too_big_2x3", {2, 3}, {1, 2, 3, 4, 5, 6}, "cell (1, 2) holds 6, expected 0 to 5"},
        FaultCase{
            "too_big_3x2", {3, 2}, {1, 2, 3, 4, 9, 0}, "cell (2, 0) holds 9, expected 0 to 5"},
        FaultCase{
            "range_before_repeat", {2, 2}, {1, 1, 9, 0}, "cell (1, 0) holds 9, expected 0 to 3"},
        FaultCase{"repeat",
                  {2, 2},
                  {1, 1, 3, 0},
                  "tile 1 appears twice, at (0, 0) and (0, 1), and tile 2 is missing"},
        FaultCase{"blank_twice",
                  {3, 3},
                  {0, 1, 2, 3, 4, 5, 6, 7, 0},
                  "the blank appears twice, at (0, 0) and (2, 2), and tile 8 is missing"},
        FaultCase{"repeat_1x4",
                  {1, 4},
                  {1, 2, 0, 2},
                  "tile 2 appears twice, at (0, 1) and (0, 3), and tile 3 is missing"},
        FaultCase{"blank_missing",
                  {2, 2},
                  {1, 2, 3, 3},
                  "tile 3 appears twice, at (1, 0) and (1, 1), and the blank is missing"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// The front door's guard: make_board's rule and texts on a Board, and the shape's own text (a
// square's as it always was).
TEST(BoardError, MakeBoardsRuleAndTheShape) {
  EXPECT_EQ(board_error(Board{2, 2, {3, 1, 0, 2}}), "");
  EXPECT_EQ(board_error(Board{2, 3, {3, 1, 0, 2, 5, 4}}), "");
  EXPECT_EQ(board_error(Board{2, 2, {1, 2, 3, 4}}), "cell (1, 1) holds 4, expected 0 to 3");
  EXPECT_EQ(board_error(Board{3, 3, {0, 1, 2, 3, 4, 5, 6, 7, 0}}),
            "the blank appears twice, at (0, 0) and (2, 2), and tile 8 is missing");
  // Equal row and column counts select this wording, unequal ones the rectangle wording below. The
  // 0 x 0 board has the right number of cells, none, so it fails on its side alone, while the 3 x
  // 3 board is one cell short.
  const std::string square = "a board needs side x side cells and a side of 1 to 65535";
  EXPECT_EQ(board_error(Board{0, 0, {}}), square);
  EXPECT_EQ(board_error(Board{3, 3, {1, 2, 3, 4, 5, 6, 7, 0}}), square);
  // The cells are left empty because a full board of this side would need over four billion of
  // them; the text is the same whichever condition fails.
  EXPECT_EQ(board_error(Board{kMaxSide + 1, kMaxSide + 1, {}}), square);
  const std::string rectangle = "a board needs rows x cols cells and 1 to 65535 rows and columns";
  EXPECT_EQ(board_error(Board{2, 3, {1, 2, 3, 0}}), rectangle);
  EXPECT_EQ(board_error(Board{0, 3, {}}), rectangle);
  // Here the cell count does match 1 x (kMaxSide + 1), so only the limit on columns can cause the
  // refusal.
  EXPECT_EQ(board_error(Board{1, kMaxSide + 1, std::vector<std::uint32_t>(kMaxSide + 1)}),
            rectangle);
}

// Two equal dimensions are reported as a side, in the same words as side_too_large_error;
// otherwise the text names the dimension that is over the limit, and too many columns are
// described as the length of a row.
TEST(ShapeTooLarge, NamesTheDimension) {
  EXPECT_EQ(shape_too_large_error({70000, 70000}), "board side 70000 is too large, at most 65535");
  EXPECT_EQ(side_too_large_error(70000), "board side 70000 is too large, at most 65535");
  EXPECT_EQ(shape_too_large_error({70000, 1}), "board has 70000 rows, at most 65535");
  EXPECT_EQ(shape_too_large_error({2, 70000}), "board rows have 70000 cells, at most 65535");
}

// The reason is given exactly when is_solvable says no, on every shape.
TEST(UnsolvableReason, AgreesWithIsSolvable) {
  std::mt19937 rng(7);
  for (std::size_t rows = 1; rows <= 5; ++rows) {
    for (std::size_t cols = 1; cols <= 5; ++cols) {
      for (int k = 0; k < 100; ++k) {
        Board b{rows, cols, std::vector<std::uint32_t>(rows * cols)};
        for (std::uint32_t v = 0; v < b.cells.size(); ++v) b.cells[v] = v;
        // Shuffling all the values reaches solvable and unsolvable boards alike. With two or more
        // rows and columns half of the permutations are solvable; on a 1 x 5 line only 5 of 120
        // are, one for each place of the blank.
        std::shuffle(b.cells.begin(), b.cells.end(), rng);
        const std::string reason = unsolvable_reason(b);
        EXPECT_EQ(reason.empty(), is_solvable(b));
        if (!reason.empty()) {
          // rfind with position 0 can match only at the start of the string, so this tests for a
          // prefix.
          EXPECT_EQ(reason.rfind("the board cannot be solved: ", 0), 0u);
        }
      }
    }
  }
}

struct ReasonCase {
  std::string name;
  Board board;
  // Left empty for the usual goal, tiles in ascending order and the blank last; the expected
  // sentence then mentions no goal name.
  std::vector<std::uint32_t> goal;
  std::string goal_name;
  std::string reason;
};

class Reason : public testing::TestWithParam<ReasonCase> {};

TEST_P(Reason, NamesTheGoalAndWhatForbidsIt) {
  const ReasonCase& c = GetParam();
  EXPECT_EQ(unsolvable_reason(c.board, c.goal, c.goal_name), c.reason);
}

// A board is unsolvable when the permutation's parity and that of the blank's distance differ. In
// "square" 8, 0, 7 stand where 7, 8, 0 belong, a cycle of three and so even, with the blank 1 move
// away. In "solvable_to_goal" one swap separates board and goal, odd, and the blank is 1 move off,
// also odd, so the reason is empty. "line" follows another rule: its tiles read 2, 1 where the
// goal has 1, 2.
INSTANTIATE_TEST_SUITE_P(
    Boards, Reason,
    testing::Values(
        ReasonCase{"square",
                   Board{3, 3, {1, 2, 3, 4, 5, 6, 8, 0, 7}},
                   {},
                   "",
                   "the board cannot be solved: its cells are an even permutation of the goal "
                   "but the blank is 1 move from its goal cell, an odd number (every move "
                   "changes both parities)"},
        ReasonCase{"rectangle",
                   Board{2, 3, {2, 1, 3, 4, 5, 0}},
                   {},
                   "",
                   "the board cannot be solved: its cells are an odd permutation of the goal "
                   "but the blank is 0 moves from its goal cell, an even number (every move "
                   "changes both parities)"},
        // Against another goal both parities are the goal's: the blank's distance to the goal's
        // blank, the permutation taking the goal to the board.
        ReasonCase{"goal",
                   Board{2, 3, {2, 0, 1, 3, 4, 5}},
                   {0, 1, 2, 3, 4, 5},
                   "blank-first",
                   "the board cannot be solved to the goal blank-first: its cells are an even "
                   "permutation of the goal but the blank is 1 move from its goal cell, an odd "
                   "number (every move changes both parities)"},
        ReasonCase{"solvable_to_goal",
                   Board{2, 3, {1, 0, 2, 3, 4, 5}},
                   {1, 2, 0, 3, 4, 5},
                   "1 2 0/3 4 5",
                   ""},
        ReasonCase{"line",
                   Board{1, 3, {2, 0, 1}},
                   {},
                   "",
                   "the board cannot be solved: its tiles are not in the goal's order (on a "
                   "single row or column the blank only slides along it and the tiles keep "
                   "their order)"}),
    [](const testing::TestParamInfo<ReasonCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvane::solver
