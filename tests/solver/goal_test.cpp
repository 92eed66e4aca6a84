// Goals (goal.h): names and their texts, the checks of a goal against its board, and the two
// ways to other goals, checked by the tests' own mover: the corner goals' symmetries (a board's
// solution to the reduced problem, its letters mapped back, solves the board handed in) and the
// fast solver's walk (the standard goal, then the path, is the goal).
#include "src/solver/goal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/solver/rectangle.h"

namespace korvane::solver {
namespace {

namespace rect = korvane::testing::rectangle;
using common::Shape;

TEST(GoalNames, ParseAndTheUnknownOnesText) {
  GoalName name{};
  ASSERT_TRUE(parse_goal_name("blank-first", name));
  EXPECT_EQ(name, GoalName::blank_first);
  ASSERT_TRUE(parse_goal_name("blank-last", name));
  EXPECT_EQ(name, GoalName::blank_last);
  EXPECT_FALSE(parse_goal_name("blank_first", name));
  EXPECT_FALSE(parse_goal_name("", name));
  EXPECT_EQ(unknown_goal_error("'middle'"),
            "unknown goal 'middle', expected one of: blank-last, blank-first (or a board, or "
            "None for blank-last)");
  EXPECT_TRUE(named_goal({2, 3}, GoalName::blank_last).cells.empty());
  EXPECT_EQ(named_goal({2, 3}, GoalName::blank_first).cells, rect::blank_first(2, 3));
}

TEST(GoalNames, TextsNameTheGoal) {
  EXPECT_EQ(goal_name(Board{}), "blank-last");
  EXPECT_EQ(goal_name(Board{2, 3, rect::blank_last(2, 3)}), "blank-last");
  EXPECT_EQ(goal_name(Board{2, 3, rect::blank_first(2, 3)}), "blank-first");
  EXPECT_EQ(goal_name(Board{2, 3, {1, 2, 3, 4, 0, 5}}), "1 2 3/4 0 5");
  EXPECT_EQ(goal_name(Board{3, 1, {1, 0, 2}}), "1/0/2");
}

struct GoalCase {
  std::string name;
  Shape board;
  Board goal;
  std::string error;
};

class GoalCheck : public ::testing::TestWithParam<GoalCase> {};

TEST_P(GoalCheck, RefusesAnotherShapeAndANonPermutation) {
  EXPECT_EQ(goal_error(GetParam().board, GetParam().goal), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Goals, GoalCheck,
    ::testing::Values(
        GoalCase{"standard", {2, 3}, Board{}, ""},
        GoalCase{"board", {2, 3}, Board{2, 3, {5, 4, 3, 2, 1, 0}}, ""},
        GoalCase{"transposed",
                 {2, 3},
                 Board{3, 2, {1, 2, 3, 4, 5, 0}},
                 "goal has 3 rows of 2 cells, the board 2 rows of 3 cells: a goal has its "
                 "board's shape"},
        GoalCase{"one_row",
                 {2, 2},
                 Board{1, 4, {1, 2, 3, 0}},
                 "goal has 1 row of 4 cells, the board 2 rows of 2 cells: a goal has its "
                 "board's shape"},
        GoalCase{"out_of_range",
                 {2, 2},
                 Board{2, 2, {1, 2, 3, 4}},
                 "goal: cell (1, 1) holds 4, expected 0 to 3"},
        GoalCase{"repeat",
                 {2, 3},
                 Board{2, 3, {1, 1, 2, 3, 4, 0}},
                 "goal: tile 1 appears twice, at (0, 0) and (0, 1), and tile 5 is missing"}),
    [](const ::testing::TestParamInfo<GoalCase>& info) { return info.param.name; });

TEST(Unsolvable, NamesAnyGoalButTheStandardOne) {
  const Board board{2, 3, {2, 1, 3, 4, 5, 0}};
  EXPECT_EQ(unsolvable_to(board, Board{}).rfind("the board cannot be solved: its cells", 0), 0u);
  EXPECT_EQ(unsolvable_to(board, Board{2, 3, rect::blank_last(2, 3)})
                .rfind("the board cannot be solved: its cells", 0),
            0u);
  EXPECT_EQ(unsolvable_to(Board{2, 3, {1, 0, 2, 3, 4, 5}}, Board{2, 3, rect::blank_first(2, 3)}),
            "");
  EXPECT_EQ(unsolvable_to(Board{2, 3, {0, 2, 1, 3, 4, 5}}, Board{2, 3, rect::blank_first(2, 3)})
                .rfind("the board cannot be solved to the goal blank-first: its cells", 0),
            0u);
  EXPECT_EQ(unsolvable_to(Board{2, 2, {1, 2, 3, 0}}, Board{2, 2, {2, 1, 0, 3}})
                .rfind("the board cannot be solved to the goal 2 1/0 3: ", 0),
            0u);
}

// Every corner of every shape, on boards some random moves from the goal: the moves that undo
// the walk, mapped to the reduced board's letters, take the reduced board to the standard goal.
TEST(Reduce, CornerGoalsBecomeTheStandardGoal) {
  const Shape shapes[] = {{2, 3}, {3, 2}, {3, 3}, {4, 4}, {1, 4}, {4, 1}, {2, 5}};
  for (const Shape shape : shapes) {
    const std::size_t n = shape.cells();
    for (const std::size_t corner : {std::size_t{0}, shape.cols - 1, n - shape.cols, n - 1}) {
      for (std::uint64_t seed = 0; seed < 10; ++seed) {
        // A goal with the blank at the corner and the tiles in a random order.
        rect::Cells goal = rect::blank_first(shape.rows, shape.cols);
        korvane::testing::TestRandom rng(seed + 100 * corner);
        for (std::size_t i = n - 1; i > 0; --i) std::swap(goal[i], goal[rng.below(i + 1)]);
        if (shape.line()) std::sort(goal.begin(), goal.end());
        std::swap(goal[corner], *std::find(goal.begin(), goal.end(), 0u));
        rect::Cells cells = goal;
        const std::string walk = rect::random_walk(cells, shape.rows, shape.cols, 12, seed);
        const Board board{shape.rows, shape.cols, cells};
        const Reduced r = reduce(board, Board{shape.rows, shape.cols, goal});
        ASSERT_TRUE(r.goal.cells.empty()) << "corner " << corner;
        ASSERT_EQ(r.board.shape(), shape);
        std::string letters = rect::undo(walk);
        map_letters(r.symmetry, letters);  // each symmetry is its own inverse
        EXPECT_TRUE(rect::reaches(r.board.cells, shape.rows, shape.cols, letters,
                                  rect::blank_last(shape.rows, shape.cols)))
            << shape.rows << "x" << shape.cols << " corner " << corner << " seed " << seed;
      }
    }
  }
}

TEST(Reduce, OtherGoalsAreKept) {
  const Board board{3, 3, {1, 2, 3, 4, 0, 5, 6, 7, 8}};
  const Board goal{3, 3, {1, 2, 3, 4, 5, 0, 6, 7, 8}};
  const Reduced r = reduce(board, goal);
  EXPECT_EQ(r.board.cells, board.cells);
  EXPECT_EQ(r.goal.cells, goal.cells);
  EXPECT_EQ(r.symmetry, Symmetry::identity);
  // The standard goal written out is the standard goal.
  EXPECT_TRUE(reduce(board, Board{3, 3, rect::blank_last(3, 3)}).goal.cells.empty());
}

TEST(Letters, EachSymmetrySwapsItsDirections) {
  std::string letters = "UDLRx";
  map_letters(Symmetry::identity, letters);
  EXPECT_EQ(letters, "UDLRx");
  map_letters(Symmetry::rotate_180, letters);
  EXPECT_EQ(letters, "DURLx");
  letters = "UDLR";
  map_letters(Symmetry::mirror_rows, letters);
  EXPECT_EQ(letters, "DULR");
  letters = "UDLR";
  map_letters(Symmetry::mirror_columns, letters);
  EXPECT_EQ(letters, "UDRL");
}

// Any goal, the blank anywhere: undoing the walk takes the walked board to the goal relabelled,
// and undoing the path takes that to the standard goal; so the relabelled goal is the standard
// goal followed by the path, and a fast solution of the walked board, then the path, solves the
// board handed in.
TEST(Walk, TheStandardGoalThenThePathIsTheGoal) {
  const Shape shapes[] = {{2, 3}, {3, 4}, {5, 2}, {1, 5}, {5, 1}};
  for (const Shape shape : shapes) {
    const std::size_t n = shape.cells();
    for (std::size_t blank = 0; blank < n; ++blank) {
      rect::Cells goal = rect::blank_last(shape.rows, shape.cols);
      std::rotate(goal.begin() + static_cast<std::ptrdiff_t>(blank), goal.end() - 1, goal.end());
      rect::Cells cells = goal;
      const std::string walk = rect::random_walk(cells, shape.rows, shape.cols, 15, blank);
      const Walked w =
          walk_to_goal(Board{shape.rows, shape.cols, cells}, Board{shape.rows, shape.cols, goal});
      EXPECT_EQ(w.path.size(),
                (shape.rows - 1 - blank / shape.cols) + (shape.cols - 1 - blank % shape.cols));
      EXPECT_TRUE(rect::reaches(w.board.cells, shape.rows, shape.cols,
                                rect::undo(walk) + rect::undo(w.path),
                                rect::blank_last(shape.rows, shape.cols)))
          << shape.rows << "x" << shape.cols << " blank " << blank;
    }
  }
  const Walked standard = walk_to_goal(Board{2, 2, {1, 2, 0, 3}}, Board{});
  EXPECT_EQ(standard.path, "");
  EXPECT_EQ(standard.board.cells, (rect::Cells{1, 2, 0, 3}));
}

}  // namespace
}  // namespace korvane::solver
