// The large search (large/search.h) and what it runs on, on boards of many shapes and goals: its
// length bound against exact distances (breadth-first searches here, of every board of the small
// shapes and of the boards some moves from the goal of the others; the optimal 4x4 search),
// solutions replayed by a mover of the test's own, the beam under a cost bound, the geometry's
// transposition, the heuristics' admissibility and incremental updates.
#include "src/solver/large/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "src/common/board_rules.h"
#include "src/common/random.h"
#include "src/common/shape.h"
#include "src/solver/board.h"
#include "src/solver/large/beam.h"
#include "src/solver/large/board.h"
#include "src/solver/large/heuristics.h"
#include "src/solver/large/pattern_builder.h"
#include "src/solver/large/pattern_heuristic.h"
#include "src/solver/large/pattern_set.h"
#include "src/solver/solve.h"
#include "src/solver/stop_control.h"
#include "tests/common/puzzle.h"

namespace korvane::solver::large {
namespace {

namespace puzzle = korvane::testing;
using common::Shape;
using Cells = std::vector<std::uint32_t>;

// One letter (where the blank goes) on a board of the shape; false when illegal.
bool move_blank(Shape shape, Cells& cells, char letter) {
  return puzzle::move_blank(cells, shape.rows, shape.cols, letter);
}

Cells standard_goal(Shape shape) {
  Cells goal(shape.cells());
  for (std::size_t i = 0; i + 1 < goal.size(); ++i) goal[i] = static_cast<std::uint32_t>(i + 1);
  return goal;
}

// Whether the letters are all legal from `start` and end on `goal`.
::testing::AssertionResult solves(Shape shape, Cells cells, const Cells& goal,
                                  const std::string& moves) {
  const std::size_t played = puzzle::play(cells, shape.rows, shape.cols, moves);
  if (played < moves.size()) {
    return ::testing::AssertionFailure()
           << "move " << played << " '" << moves[played] << "' is illegal";
  }
  if (cells != goal) return ::testing::AssertionFailure() << "the moves end off the goal";
  return ::testing::AssertionSuccess();
}

std::string key_of(const Cells& cells) {
  return std::string(cells.begin(), cells.end());  // values below 256 here
}

// The boards within `most` moves of the goal (all of them when the space is smaller), in the
// order a breadth-first search from the goal reaches them, with their distances.
struct Ball {
  std::vector<Cells> boards;
  std::unordered_map<std::string, unsigned> distance;
};

Ball ball(Shape shape, const Cells& goal, unsigned most) {
  Ball b;
  b.boards.push_back(goal);
  b.distance[key_of(goal)] = 0;
  for (std::size_t i = 0; i < b.boards.size(); ++i) {
    const unsigned d = b.distance[key_of(b.boards[i])];
    if (d == most) continue;
    for (const char m : puzzle::kLetters) {
      Cells next = b.boards[i];
      if (!move_blank(shape, next, m)) continue;
      if (b.distance.emplace(key_of(next), d + 1).second) b.boards.push_back(std::move(next));
    }
  }
  return b;
}

enum class Goal { standard, standard_board, blank_first, blank_in_middle };

// The goal board (the standard one for both standard kinds; the search gets it as an empty span
// for Goal::standard only).
Cells goal_board(Shape shape, Goal goal, std::uint64_t seed) {
  Cells cells = standard_goal(shape);
  if (goal == Goal::blank_first) {
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::uint32_t>(i);
  } else if (goal == Goal::blank_in_middle) {
    // Tiles shuffled, the blank in the middle cell.
    puzzle::TestRandom rng(seed);
    Cells tiles(cells.begin(), cells.end() - 1);
    for (std::size_t i = tiles.size(); i > 1; --i) {
      std::swap(tiles[i - 1], tiles[rng.below(static_cast<std::uint32_t>(i))]);
    }
    const std::size_t middle = (shape.rows / 2) * shape.cols + shape.cols / 2;
    tiles.insert(tiles.begin() + static_cast<std::ptrdiff_t>(middle), 0);
    cells = tiles;
  }
  return cells;
}

// Pattern tables of small patterns covering every tile of a board (the code path of the shapes'
// sets on tables cheap to build).
PatternSet small_pattern_set(Shape shape, std::size_t per_pattern) {
  PatternSet set;
  set.shape = shape;
  std::vector<std::uint8_t> tiles;
  for (std::size_t t = 1; t < shape.cells(); ++t) tiles.push_back(static_cast<std::uint8_t>(t));
  for (std::size_t i = 0; i < tiles.size(); i += per_pattern) {
    const auto end =
        tiles.begin() + static_cast<std::ptrdiff_t>(std::min(tiles.size(), i + per_pattern));
    set.tiles.emplace_back(tiles.begin() + static_cast<std::ptrdiff_t>(i), end);
  }
  set.split_at = set.tiles.size();
  set.index_patterns();
  for (const auto& p : set.tiles) set.add_table(build_pattern_table(set.shape, p, {}));
  return set;
}

// Two partitions of 2x4's tiles, cut at different places (the larger sum is the heuristic).
PatternSet two_split_set_2x4() {
  PatternSet set;
  set.shape = Shape{2, 4};
  set.tiles = {{1, 5, 2}, {6, 3, 7, 4}, {1, 5}, {2, 6, 3}, {7, 4}};
  set.split_at = 2;
  set.index_patterns();
  for (const auto& p : set.tiles) set.add_table(build_pattern_table(set.shape, p, {}));
  return set;
}

// The set's heuristic of a whole board, as the search picks it.
unsigned pattern_bound(const Geometry& geo, const PatternSet& set, const Grid& grid) {
  if (geo.mirrored) return PatternHeuristic(geo, set).init(grid);
  return set.two_splits() ? SplitPatternHeuristic(geo, set).init(grid)
                          : PlainPatternHeuristic(geo, set).init(grid);
}

PatternSet small_pattern_set(std::size_t side, std::size_t per_pattern) {
  return small_pattern_set(Shape{side, side}, per_pattern);
}

const PatternSet& set_3x3() {
  static const PatternSet set = small_pattern_set(3, 3);
  return set;
}

// The shape's own set (pattern_set.h), built once.
const PatternSet& shape_set(Shape shape) {
  static std::map<std::pair<std::size_t, std::size_t>, std::shared_ptr<const PatternSet>> sets;
  auto& set = sets[{shape.rows, shape.cols}];
  if (!set) set = build_pattern_set(shape, SetSize::small, {});
  return *set;
}

enum class Kind { manhattan, linear_conflict, patterns };

// A square board drawn uniformly from the solvable ones.
Cells random_square(std::size_t side, std::uint64_t seed) {
  Cells cells(side * side);
  common::Rng rng(seed);
  common::draw_solvable(Shape{side, side}, rng, std::span<std::uint32_t>(cells));
  return cells;
}

// The breadth-first distance of a 3x3 board.
unsigned exact_3x3(const Cells& b) {
  return static_cast<unsigned>(
      puzzle::bfs_distances(3).at(puzzle::board_key(std::span<const std::uint32_t>(b))));
}

Problem square(std::size_t side, const Cells& cells) {
  return {{side, side}, cells, {}};
}

SearchResult run(const Problem& p, Kind kind, double weight) {
  if (kind == Kind::patterns) {
    return search(p, Heuristic::pdb_5x5, weight, StopControl(), &set_3x3());
  }
  const Heuristic h = kind == Kind::manhattan ? Heuristic::manhattan : Heuristic::linear_conflict;
  return search(p, h, weight, StopControl(), nullptr);
}

// Every 3x3 board drawn: the solution is valid and within W of the exact distance, weight 1 is
// exact, and the lower bound is proven (at most the exact distance) and is what the search
// accepted the solution by (the length is at most W times it).
class GeneralBound3x3 : public ::testing::TestWithParam<std::tuple<Kind, double>> {};

TEST_P(GeneralBound3x3, LengthWithinWeightOfExactDistance) {
  const auto [kind, weight] = GetParam();
  const Shape shape{3, 3};
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    const Cells b = random_square(3, seed);
    const unsigned exact = exact_3x3(b);
    const SearchResult r = run(square(3, b), kind, weight);
    ASSERT_TRUE(solves(shape, b, standard_goal(shape), r.moves)) << "seed " << seed;
    EXPECT_LE(r.lower_bound, exact) << "seed " << seed;
    EXPECT_LE(double(r.moves.size()), weight * r.lower_bound) << "seed " << seed;
    if (weight == 1.0) {
      EXPECT_EQ(r.moves.size(), exact) << "seed " << seed;
    } else {
      EXPECT_LE(double(r.moves.size()), weight * exact) << "seed " << seed;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Weights, GeneralBound3x3,
    ::testing::Combine(::testing::Values(Kind::manhattan, Kind::linear_conflict, Kind::patterns),
                       ::testing::Values(1.0, 1.2, 1.5, 2.0, 5.0)));

// Boards of many shapes, to four goals (the standard one as an empty span and as a board, blank
// first, and a shuffled one with the blank in the middle): every board of the small shapes, and
// the farthest and a spread of the others within some moves of the goal of the larger ones (wide
// layouts among them), against their breadth-first distances. Optimal at W = 1; within W of the
// exact length and of the proven bound, which is at most the exact length; the pattern tables of
// the shape where it has them (standard goal).
struct ShapeCase {
  Shape shape;
  unsigned depth;  // of the breadth-first search from the goal
};

class GeneralShapes : public ::testing::TestWithParam<std::tuple<ShapeCase, Goal>> {};

TEST_P(GeneralShapes, OptimalAndWithinTheirWeightToAnyGoal) {
  const auto [c, goal_kind] = GetParam();
  const Shape shape = c.shape;
  const Cells goal = goal_board(shape, goal_kind, shape.cells());
  const std::span<const std::uint32_t> goal_span =
      goal_kind == Goal::standard ? std::span<const std::uint32_t>() : goal;
  const Ball b = ball(shape, goal, c.depth);
  std::vector<Kind> kinds{Kind::manhattan, Kind::linear_conflict};
  const bool tables = goal_kind == Goal::standard && has_pattern_set(shape);
  if (tables) kinds.push_back(Kind::patterns);
  // Every board of a small space; else the farthest boards and a spread over the rest.
  std::vector<const Cells*> boards;
  const std::size_t n = b.boards.size();
  const std::size_t step = n <= 400 ? 1 : n / 10;
  for (std::size_t i = 0; i < n; i += step) boards.push_back(&b.boards[i]);
  for (std::size_t i = 0; step > 1 && i < std::min<std::size_t>(n, 6); ++i) {
    boards.push_back(&b.boards[n - 1 - i]);
  }
  for (const Cells* board : boards) {
    const unsigned exact = b.distance.at(key_of(*board));
    const Problem p{shape, *board, goal_span};
    for (const Kind kind : kinds) {
      const Heuristic h = kind == Kind::patterns    ? Heuristic::pdb
                          : kind == Kind::manhattan ? Heuristic::manhattan
                                                    : Heuristic::linear_conflict;
      const PatternSet* set = kind == Kind::patterns ? &shape_set(shape) : nullptr;
      const unsigned bound = lower_bound(p, h, set);
      EXPECT_LE(bound, exact) << "heuristic " << int(kind);
      for (const double weight : {1.0, 1.5, 3.0}) {
        const SearchResult r = search(p, h, weight, StopControl(), set);
        ASSERT_TRUE(solves(shape, *board, goal, r.moves))
            << "heuristic " << int(kind) << " W " << weight;
        EXPECT_LE(r.lower_bound, exact) << "heuristic " << int(kind) << " W " << weight;
        EXPECT_GE(r.lower_bound, bound) << "heuristic " << int(kind) << " W " << weight;
        EXPECT_LE(double(r.moves.size()), weight * r.lower_bound) << "W " << weight;
        EXPECT_LE(double(r.moves.size()), weight * exact) << "W " << weight;
        if (weight == 1.0) {
          EXPECT_EQ(r.moves.size(), exact) << "heuristic " << int(kind);
        }
      }
    }
  }
}

std::string shape_case_name(const ::testing::TestParamInfo<std::tuple<ShapeCase, Goal>>& info) {
  static const char* const kGoals[] = {"standard", "standard_board", "blank_first",
                                       "blank_in_middle"};
  const Shape shape = std::get<0>(info.param).shape;
  return std::to_string(shape.rows) + "x" + std::to_string(shape.cols) + "_" +
         kGoals[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    ShapesAndGoals, GeneralShapes,
    ::testing::Combine(::testing::Values(ShapeCase{{2, 3}, 100}, ShapeCase{{3, 2}, 100},
                                         ShapeCase{{1, 5}, 100}, ShapeCase{{2, 5}, 18},
                                         ShapeCase{{3, 4}, 16}, ShapeCase{{4, 3}, 16},
                                         ShapeCase{{2, 8}, 18}, ShapeCase{{5, 3}, 16},
                                         ShapeCase{{3, 7}, 14}, ShapeCase{{4, 6}, 14},
                                         ShapeCase{{2, 40}, 12}, ShapeCase{{9, 10}, 10}),
                       ::testing::Values(Goal::standard, Goal::standard_board, Goal::blank_first,
                                         Goal::blank_in_middle)),
    shape_case_name);

// The transposition is there exactly where it maps the goal onto itself (a square whose blank's
// goal is on the diagonal), and then it does: each tile's goal cell transposed is its mirror's.
TEST(GeneralGeometry, TranspositionOnlyWhereItMapsTheGoalOntoItself) {
  struct Case {
    Shape shape;
    Cells goal;
    bool mirrored;
  };
  Cells corner = standard_goal({4, 4});  // the blank's goal at the top right
  std::swap(corner[3], corner[15]);
  const Case cases[] = {
      {{5, 5}, {}, true},
      {{5, 5}, goal_board({5, 5}, Goal::blank_first, 0), true},
      {{5, 5}, goal_board({5, 5}, Goal::blank_in_middle, 3), true},
      {{4, 4}, corner, false},
      {{3, 4}, {}, false},
      {{4, 3}, goal_board({4, 3}, Goal::blank_first, 0), false},
  };
  for (const Case& c : cases) {
    const Geometry geo = make_geometry<CompactLayout>(c.shape, c.goal);
    ASSERT_EQ(geo.mirrored, c.mirrored) << c.shape.rows << "x" << c.shape.cols;
    EXPECT_EQ(geo.standard_goal, c.goal.empty());
    EXPECT_EQ(geo.lines, c.shape.rows + c.shape.cols);
    if (!geo.mirrored) continue;
    EXPECT_EQ(geo.mirror_tile[0], 0u);
    for (std::size_t t = 0; t < geo.cells; ++t) {
      EXPECT_EQ(geo.transpose[geo.goal[t]], geo.goal[geo.mirror_tile[t]]) << "tile " << t;
    }
  }
}

// A ceiling at the exact distance: no solution, and the bound proves none is shorter; two moves
// above it (the next length of the solutions' parity): an optimal solution at any weight. The
// bound it follows while it runs ends at the one it returns.
TEST(GeneralCeiling, OnlyShorterSolutionsAndTheProofThatNoneIs) {
  const Shape shape{3, 3};
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    const Cells b = random_square(3, seed);
    const unsigned exact = exact_3x3(b);
    for (const double weight : {1.0, 2.0, 5.0}) {
      unsigned proven = 0;
      const SearchResult none = search(square(3, b), Heuristic::linear_conflict, weight,
                                       StopControl(), nullptr, Ceiling{exact, &proven});
      EXPECT_EQ(none.moves, "") << "seed " << seed << " W " << weight;
      EXPECT_EQ(none.lower_bound, exact) << "seed " << seed << " W " << weight;
      EXPECT_EQ(proven, exact) << "seed " << seed << " W " << weight;
      const SearchResult r = search(square(3, b), Heuristic::linear_conflict, weight, StopControl(),
                                    nullptr, Ceiling{exact + 2, &proven});
      ASSERT_TRUE(solves(shape, b, standard_goal(shape), r.moves))
          << "seed " << seed << " W " << weight;
      EXPECT_EQ(r.moves.size(), exact) << "seed " << seed << " W " << weight;
      EXPECT_EQ(proven, r.lower_bound) << "seed " << seed << " W " << weight;
    }
  }
}

// The beam under a cost bound: what it returns solves the board within the bound, and it returns
// nothing when the bound is below the exact distance, whatever the width.
TEST(GeneralBeam, SolutionsWithinTheCostBoundOnly) {
  const Geometry& geo = geometry(3);
  const Shape shape{3, 3};
  LinearConflictHeuristic h(geo);
  const StopControl stop(nullptr, 0);
  BeamSearch<LinearConflictHeuristic, 2> beam(geo, h, stop);
  std::size_t found_at_exact = 0;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    const Cells b = random_square(3, seed);
    const unsigned exact = exact_3x3(b);
    for (std::size_t width : {1, 8, 256}) {
      for (unsigned cost : {exact - 2, exact, exact + 6}) {
        std::string moves = "unchanged";
        const bool found = beam.run(make_grid(b), width, cost, moves);
        if (cost < exact) {
          EXPECT_FALSE(found) << "seed " << seed << " width " << width;
        } else if (found) {
          EXPECT_TRUE(solves(shape, b, standard_goal(shape), moves))
              << "seed " << seed << " width " << width;
          EXPECT_LE(moves.size(), cost) << "seed " << seed << " width " << width;
          found_at_exact += cost == exact && width == 256;
        }
      }
    }
  }
  // A wide beam finds most optimal solutions of the 3x3 board.
  EXPECT_GE(found_at_exact, 30u);
}

// The heuristics never exceed the exact distance, over every board of 3x3 (the standard goal),
// 2x4 and 4x2 (the standard goal and a shuffled one; on 2x4 also the larger of two partitions'
// sums), linear conflicts never fall below Manhattan distance, and the values from the cells
// alone (board_bound) are the same.
TEST(GeneralHeuristics, AdmissibleOnEveryBoardOfSmallShapes) {
  const PatternSet set_2x4 = small_pattern_set(Shape{2, 4}, 3);
  const PatternSet split_2x4 = two_split_set_2x4();
  const PatternSet set_4x2 = small_pattern_set(Shape{4, 2}, 4);
  const struct {
    Shape shape;
    Goal goal;
    const PatternSet* set;
  } cases[] = {{{3, 3}, Goal::standard, &set_3x3()},     {{2, 4}, Goal::standard, &set_2x4},
               {{2, 4}, Goal::standard, &split_2x4},     {{4, 2}, Goal::standard, &set_4x2},
               {{2, 4}, Goal::blank_in_middle, nullptr}, {{4, 2}, Goal::blank_first, nullptr}};
  for (const auto& c : cases) {
    const Cells goal = goal_board(c.shape, c.goal, 7);
    const std::span<const std::uint32_t> goal_span =
        c.goal == Goal::standard ? std::span<const std::uint32_t>() : goal;
    const Geometry geo = make_geometry<CompactLayout>(c.shape, goal_span);
    const Ball b = ball(c.shape, goal, 1000);
    ASSERT_EQ(b.boards.size(), c.shape.cells() == 9 ? 181440u : 20160u);
    for (const Cells& board : b.boards) {
      const unsigned exact = b.distance.at(key_of(board));
      const Grid grid = make_grid(board);
      const unsigned md = ManhattanHeuristic(geo).init(grid);
      const unsigned lc = LinearConflictHeuristic(geo).init(grid);
      ASSERT_LE(md, lc);
      ASSERT_LE(lc, exact);
      ASSERT_EQ(md, board_bound(c.shape, board, goal_span, false));
      ASSERT_EQ(lc, board_bound(c.shape, board, goal_span, true));
      if (c.set == nullptr) continue;
      const unsigned pdb = pattern_bound(geo, *c.set, grid);
      ASSERT_LE(pdb, exact);
      ASSERT_EQ(pdb == 0, exact == 0);
    }
  }
}

// The incremental updates along a long walk agree with the values of the whole board, on
// squares (the transposed lookup), rectangles and other goals.
TEST(GeneralHeuristics, IncrementalMatchesWholeBoard) {
  const struct {
    Shape shape;
    Goal goal;
  } cases[] = {{{3, 3}, Goal::standard},        {{5, 5}, Goal::standard},
               {{8, 8}, Goal::standard},        {{3, 4}, Goal::standard},
               {{2, 8}, Goal::standard},        {{3, 7}, Goal::blank_in_middle},
               {{8, 2}, Goal::blank_first},     {{1, 9}, Goal::blank_in_middle},
               {{2, 32}, Goal::blank_in_middle}};
  for (const auto& c : cases) {
    const Cells goal = goal_board(c.shape, c.goal, 11);
    const std::span<const std::uint32_t> goal_span =
        c.goal == Goal::standard ? std::span<const std::uint32_t>() : goal;
    const Geometry geo = make_geometry<CompactLayout>(c.shape, goal_span);
    const bool tables = c.goal == Goal::standard;
    const PatternSet set = tables && c.shape.square()
                               ? small_pattern_set(c.shape.rows, c.shape.rows == 8 ? 2 : 3)
                               : PatternSet();
    const PatternSet& patterns = c.shape.square() ? set : shape_set(c.shape);
    Cells cells = goal;
    puzzle::TestRandom walk(c.shape.cells());
    for (int i = 0; i < 500; ++i) move_blank(c.shape, cells, puzzle::kLetters[walk.below(4)]);
    Grid grid = make_grid(cells);
    LinearConflictHeuristic lc(geo);
    PatternHeuristic mirrored(geo, patterns);
    PlainPatternHeuristic plain(geo, patterns);
    SplitPatternHeuristic split(geo, patterns);
    lc.init(grid);
    if (tables) {
      if (geo.mirrored)
        mirrored.init(grid);
      else if (patterns.two_splits())
        split.init(grid);
      else
        plain.init(grid);
    }
    // One move of a pattern heuristic, checked against the whole board's value.
    const auto step_tables = [&](auto& h, std::uint8_t tile, std::uint8_t to, std::uint8_t at) {
      auto e = h.eval(grid, tile, to, at);
      h.finish(e);
      h.commit(e);
      return h.h() == pattern_bound(geo, patterns, grid);
    };
    puzzle::TestRandom rng(c.shape.cells());
    for (int step = 0; step < 2000; ++step) {
      const std::uint8_t at = grid.blank();
      const std::uint8_t to = geo.neighbor[at][rng.below(4)];
      if (to == kNoCell) continue;
      const std::uint8_t tile = grid.slide(to);
      auto e1 = lc.eval(grid, tile, to, at);
      lc.finish(e1);
      lc.commit(e1);
      ASSERT_EQ(lc.h(), LinearConflictHeuristic(geo).init(grid))
          << c.shape.rows << "x" << c.shape.cols << " step " << step;
      if (!tables) continue;
      const bool same = geo.mirrored            ? step_tables(mirrored, tile, to, at)
                        : patterns.two_splits() ? step_tables(split, tile, to, at)
                                                : step_tables(plain, tile, to, at);
      ASSERT_TRUE(same) << c.shape.rows << "x" << c.shape.cols << " step " << step;
    }
  }
}

// 4x4 boards some way from the goal: weighted lengths within W of the optimal one, and the
// search agrees on the optimal length with the 4x4 core.
TEST(GeneralBound4x4, WeightedAgainstOptimal) {
  const Shape shape{4, 4};
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    const Cells b = puzzle::random_walk(4, 30 + 4 * static_cast<unsigned>(seed), seed);
    const SearchResult optimal =
        search(square(4, b), Heuristic::linear_conflict, 1.0, StopControl(), nullptr);
    ASSERT_TRUE(solves(shape, b, standard_goal(shape), optimal.moves));
    SearchOptions core;
    core.heuristic = Heuristic::linear_conflict;
    Board board;
    board.rows = board.cols = 4;
    board.cells = b;
    EXPECT_EQ(optimal.moves.size(), solver::search(board, core).moves.size()) << "seed " << seed;
    for (double w : {1.1, 1.5, 2.0, 3.0}) {
      const SearchResult r =
          search(square(4, b), Heuristic::linear_conflict, w, StopControl(), nullptr);
      ASSERT_TRUE(solves(shape, b, standard_goal(shape), r.moves)) << "seed " << seed;
      EXPECT_LE(double(r.moves.size()), w * double(optimal.moves.size()))
          << "seed " << seed << " W " << w;
      EXPECT_LE(r.lower_bound, optimal.moves.size());
      EXPECT_LE(double(r.moves.size()), w * r.lower_bound) << "seed " << seed << " W " << w;
    }
    EXPECT_EQ(optimal.lower_bound, optimal.moves.size()) << "seed " << seed;
  }
}

// A 5x5 search over small pattern tables (the code path of the 5x5 set, tables cheap to build).
TEST(GeneralPatterns5x5, WeightedSearchOverSmallTables) {
  const PatternSet set = small_pattern_set(5, 3);
  const Shape shape{5, 5};
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    const Cells b = random_square(5, seed);
    const SearchResult r = search(square(5, b), Heuristic::pdb_5x5, 2.0, StopControl(), &set);
    ASSERT_TRUE(solves(shape, b, standard_goal(shape), r.moves));
    EXPECT_LE(r.lower_bound, r.moves.size());
    EXPECT_EQ(r.heuristic, Heuristic::pdb_5x5);
  }
}

// Tables of another shape, or a goal they are not of, are a caller's fault.
TEST(GeneralPatterns, RefusesTablesOfAnotherShapeOrGoal) {
  const Cells goal = goal_board({3, 4}, Goal::blank_first, 0);
  const Cells board = standard_goal({3, 4});
  EXPECT_THROW(
      search({{3, 4}, board, goal}, Heuristic::pdb, 1.0, StopControl(), &shape_set({3, 4})),
      std::logic_error);
  EXPECT_THROW(lower_bound({{4, 3}, board, {}}, Heuristic::pdb, &shape_set({3, 4})),
               std::logic_error);
  EXPECT_THROW(lower_bound({{4, 3}, board, {}}, Heuristic::pdb, nullptr), std::logic_error);
}

// Sides above 8 (the wide layouts: 16-bit cells up to side 255, 32-bit above): boards a few moves
// from the goal against their exact distance (a search from both ends over the tests' mover),
// optimal at W = 1, within W times the proven bound and the exact distance above it.
class WideSides : public ::testing::TestWithParam<std::tuple<std::size_t, unsigned, Kind>> {};

TEST_P(WideSides, OptimalAndWithinTheirWeight) {
  const auto [side, steps, kind] = GetParam();
  const Shape shape{side, side};
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    const Cells b = puzzle::random_walk(side, steps, seed);
    const int exact = puzzle::bidirectional_distance(std::span<const std::uint32_t>(b), side);
    ASSERT_GT(exact, 0) << "seed " << seed;
    for (const double weight : {1.0, 1.5, 3.0}) {
      const SearchResult r = run(square(side, b), kind, weight);
      ASSERT_TRUE(solves(shape, b, standard_goal(shape), r.moves))
          << "seed " << seed << " W " << weight;
      EXPECT_LE(r.lower_bound, unsigned(exact)) << "seed " << seed << " W " << weight;
      EXPECT_LE(double(r.moves.size()), weight * r.lower_bound) << "seed " << seed;
      EXPECT_LE(double(r.moves.size()), weight * exact) << "seed " << seed << " W " << weight;
      if (weight == 1.0) {
        EXPECT_EQ(r.moves.size(), unsigned(exact)) << "seed " << seed;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, WideSides,
                         ::testing::Values(std::tuple{9, 18u, Kind::linear_conflict},
                                           std::tuple{9, 18u, Kind::manhattan},
                                           std::tuple{12, 16u, Kind::linear_conflict},
                                           std::tuple{20, 14u, Kind::linear_conflict},
                                           std::tuple{256, 6u, Kind::linear_conflict}));

// The wide heuristics: the values from the cells alone (board_bound), and their updates along a
// long walk equal to the values of the whole board, on squares and rectangles, to the standard
// goal and another.
template <class L>
void expect_wide_heuristics(Shape shape, Goal goal_kind, int steps) {
  const Cells goal = goal_board(shape, goal_kind, 5);
  const std::span<const std::uint32_t> goal_span =
      goal_kind == Goal::standard ? std::span<const std::uint32_t>() : goal;
  const BasicGeometry<L> geo = make_geometry<L>(shape, goal_span);
  Cells cells(shape.cells());
  common::Rng draw(shape.cells());
  common::draw_solvable(shape, draw, std::span<std::uint32_t>(cells),
                        std::span<const std::uint32_t>(goal));
  BasicGrid<L> grid = make_grid<L>(cells);
  BasicLinearConflict<L> lc(geo);
  BasicManhattan<L> md(geo);
  const std::string name = std::to_string(shape.rows) + "x" + std::to_string(shape.cols);
  ASSERT_EQ(lc.init(grid), board_bound(shape, cells, goal_span, true)) << name;
  ASSERT_EQ(md.init(grid), board_bound(shape, cells, goal_span, false)) << name;
  puzzle::TestRandom rng(shape.cells());
  for (int step = 0; step < steps; ++step) {
    const typename L::Cell at = grid.blank();
    const typename L::Cell to = geo.neighbor[at][rng.below(4)];
    if (to == L::kNoCell) continue;
    const typename L::Cell tile = grid.slide(to);
    auto e1 = lc.eval(grid, tile, to, at);
    auto e2 = md.eval(grid, tile, to, at);
    lc.commit(e1);
    md.commit(e2);
    ASSERT_EQ(lc.h(), BasicLinearConflict<L>(geo).init(grid)) << name << " " << step;
    ASSERT_EQ(md.h(), BasicManhattan<L>(geo).init(grid)) << name << " " << step;
  }
}

TEST(WideHeuristics, TheBoardsOwnValuesUpdatedIncrementally) {
  expect_wide_heuristics<WideLayout<std::uint16_t>>({9, 9}, Goal::standard, 2000);
  expect_wide_heuristics<WideLayout<std::uint16_t>>({20, 20}, Goal::standard, 1000);
  expect_wide_heuristics<WideLayout<std::uint16_t>>({7, 30}, Goal::blank_in_middle, 2000);
  expect_wide_heuristics<WideLayout<std::uint16_t>>({40, 3}, Goal::blank_first, 2000);
  expect_wide_heuristics<WideLayout<std::uint32_t>>({300, 300}, Goal::standard, 100);
  expect_wide_heuristics<WideLayout<std::uint32_t>>({2, 40000}, Goal::blank_in_middle, 100);
}

// A wide beam, whose keys are made for the children kept: within the cost bound only.
TEST(WideBeam, SolutionsWithinTheCostBoundOnly) {
  using L = WideLayout<std::uint16_t>;
  using H = BasicLinearConflict<L>;
  const Shape shape{9, 9};
  const BasicGeometry<L> geo = make_geometry<L>(9);
  const H h(geo);
  const StopControl stop(nullptr, 0);
  BeamSearch<H, 0> beam(geo, h, stop);
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    const Cells b = puzzle::random_walk(9, 16, seed);
    const auto exact =
        unsigned(puzzle::bidirectional_distance(std::span<const std::uint32_t>(b), 9));
    std::string moves;
    EXPECT_FALSE(beam.run(make_grid<L>(b), 256, exact - 2, moves)) << "seed " << seed;
    ASSERT_TRUE(beam.run(make_grid<L>(b), 256, exact + 4, moves)) << "seed " << seed;
    EXPECT_TRUE(solves(shape, b, standard_goal(shape), moves)) << "seed " << seed;
    EXPECT_LE(moves.size(), exact + 4) << "seed " << seed;
  }
}

}  // namespace
}  // namespace korvane::solver::large
