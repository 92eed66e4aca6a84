// The front door (solve.h): search() and lower_bound() on every side they serve. Solutions reach
// the goal (replayed by the tests' own mover), are optimal where two independent ways of finding
// the optimum agree, keep within their weight; stopping, threads and refusals by side and
// heuristic.
#include "src/solver/solve.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "src/solver/board.h"
#include "src/solver/goal.h"
#include "tests/common/cpu_time.h"
#include "tests/common/puzzle.h"
#include "tests/solver/rectangle.h"

namespace korvane::solver {
namespace {

namespace puzzle = korvane::testing;
namespace rect = korvane::testing::rectangle;

Board goal_board(std::size_t side) {
  return {side, side, puzzle::goal_cells(side)};
}

// The goal after `steps` random blank moves, none undoing the one before.
Board scrambled(std::size_t side, unsigned steps, std::uint64_t seed) {
  return {side, side, puzzle::random_walk(side, steps, seed)};
}

::testing::AssertionResult solves(const Board& start, const std::string& moves) {
  return puzzle::solves(start.cells, start.cols, moves);
}

SearchOptions with_heuristic(Heuristic h, double weight = 1.0) {
  SearchOptions o;
  o.heuristic = h;
  o.weight = weight;
  return o;
}

SearchResult solve_with(const Board& b, Heuristic h, double weight = 1.0) {
  return search(b, with_heuristic(h, weight));
}

// The default 4x4 tables, prepared in a directory shared by the test processes of this user (the
// store's directory from then on), so they are built once and then read from their files.
class FrontDoor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const bool prepared = [] {
      SearchOptions o;
      o.cache_directory = (std::filesystem::temp_directory_path() /
                           ("korvane-solver-test-tables-" + std::to_string(::getuid())))
                              .string();
      for (const Heuristic h : {Heuristic::pdb_555, Heuristic::pdb_663}) {
        o.heuristic = h;
        prepare(o, false);
      }
      return true;
    }();
    (void)prepared;
  }
};

// Solved boards need no moves, on every side, whatever the heuristic.
class Solved : public FrontDoor,
               public ::testing::WithParamInterface<std::tuple<std::size_t, Heuristic>> {};

TEST_P(Solved, NeedNoMoves) {
  const auto [side, heuristic] = GetParam();
  const SearchResult r = solve_with(goal_board(side), heuristic);
  EXPECT_EQ(r.moves, "");
  EXPECT_EQ(r.lower_bound, 0u);
  EXPECT_EQ(r.nodes, 0u);
  EXPECT_NE(r.heuristic, Heuristic::automatic);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, Solved,
    ::testing::Values(std::tuple{1, Heuristic::automatic}, std::tuple{2, Heuristic::automatic},
                      std::tuple{3, Heuristic::automatic}, std::tuple{4, Heuristic::automatic},
                      std::tuple{1, Heuristic::linear_conflict},
                      std::tuple{5, Heuristic::linear_conflict},
                      std::tuple{9, Heuristic::automatic}, std::tuple{20, Heuristic::manhattan},
                      std::tuple{300, Heuristic::automatic}));

// Every side is searched: a board one move from the goal is solved optimally at once (the wide
// layouts above 8, 32-bit cells above 255), the bound its one move.
TEST(EverySide, OneMoveIsSolvedOptimally) {
  for (const std::size_t side : {9, 20, 256, 1000}) {
    Board b = goal_board(side);
    std::swap(b.cells[side * side - 1], b.cells[side * side - 2]);
    const SearchResult r = search(b, SearchOptions());
    EXPECT_EQ(r.moves, "R") << side;
    EXPECT_EQ(r.lower_bound, 1u) << side;
    EXPECT_EQ(r.heuristic, Heuristic::linear_conflict) << side;
  }
}

using Search = FrontDoor;

// On 2x2 and 3x3 the distance table and IDA* with each heuristic are independent ways to the
// optimum: their lengths must agree, and the bounds must not exceed it. The table's walk expands
// one position a move, the fewest any search can, so IDA*'s counts are at least as large.
TEST_F(Search, SmallSidesAgreeAcrossHeuristics) {
  for (std::size_t side : {2u, 3u}) {
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
      const Board b = random_solvable_board(side, seed);
      const SearchResult exact = solve_with(b, Heuristic::automatic);
      EXPECT_EQ(exact.heuristic, Heuristic::distance_table);
      EXPECT_TRUE(solves(b, exact.moves));
      EXPECT_EQ(exact.lower_bound, exact.moves.size());
      EXPECT_EQ(exact.nodes, exact.moves.size()) << side << " seed " << seed;
      EXPECT_EQ(static_cast<int>(exact.moves.size()),
                puzzle::bfs_distance(std::span<const std::uint32_t>(b.cells), side));
      for (Heuristic h : {Heuristic::manhattan, Heuristic::linear_conflict}) {
        const SearchResult r = solve_with(b, h);
        EXPECT_TRUE(solves(b, r.moves));
        EXPECT_EQ(r.moves.size(), exact.moves.size()) << side << " seed " << seed;
        EXPECT_EQ(r.lower_bound, lower_bound(b, with_heuristic(h)));
        EXPECT_LE(r.lower_bound, exact.moves.size());
        EXPECT_GE(r.nodes, exact.nodes) << side << " seed " << seed;
      }
    }
  }
}

// Pattern tables against linear conflicts: an inadmissible entry or a wrong incremental index
// shows as a different optimal length; every state on an optimal path must also be bounded by
// the moves it has left.
TEST_F(Search, PatternTablesAgreeWithLinearConflicts) {
  for (std::uint64_t seed = 0; seed < 10; ++seed) {
    const Board b = scrambled(4, 40 + 4 * static_cast<unsigned>(seed), 200 + seed);
    const SearchResult lc = solve_with(b, Heuristic::linear_conflict);
    for (Heuristic h : {Heuristic::pdb_555, Heuristic::pdb_663}) {
      const SearchResult r = solve_with(b, h);
      EXPECT_TRUE(solves(b, r.moves));
      ASSERT_EQ(r.moves.size(), lc.moves.size()) << heuristic_name(h) << " seed " << seed;
      EXPECT_EQ(r.heuristic, h);
      Board along = b;
      for (std::size_t i = 0; i <= r.moves.size(); ++i) {
        EXPECT_LE(lower_bound(along, with_heuristic(h)), r.moves.size() - i);
        if (i < r.moves.size()) puzzle::move_blank(along.cells, along.cols, r.moves[i]);
      }
    }
  }
}

// Two heuristics on 4x4 boards agree on the optimal length; the same board and heuristic give
// the same solution again.
struct Agreement {
  const char* name;
  std::vector<Board> boards;
  Heuristic first, second;
};

class Agree : public FrontDoor, public ::testing::WithParamInterface<Agreement> {};

TEST_P(Agree, OnTheOptimalLength) {
  const Agreement& c = GetParam();
  for (std::size_t i = 0; i < c.boards.size(); ++i) {
    const Board& b = c.boards[i];
    const SearchResult first = solve_with(b, c.first);
    const SearchResult second = solve_with(b, c.second);
    EXPECT_TRUE(solves(b, first.moves));
    EXPECT_TRUE(solves(b, second.moves));
    EXPECT_EQ(first.moves.size(), second.moves.size()) << "board " << i;
    EXPECT_LE(second.lower_bound, second.moves.size());
    EXPECT_EQ(solve_with(b, c.second).moves, second.moves);
  }
}

std::vector<Board> scrambles(unsigned steps, std::uint64_t first_seed, std::uint64_t count) {
  std::vector<Board> boards;
  for (std::uint64_t seed = first_seed; seed < first_seed + count; ++seed) {
    boards.push_back(scrambled(4, steps, seed));
  }
  return boards;
}

std::vector<Board> random_4x4(std::uint64_t count) {
  std::vector<Board> boards;
  for (std::uint64_t seed = 0; seed < count; ++seed)
    boards.push_back(random_solvable_board(4, seed));
  return boards;
}

INSTANTIATE_TEST_SUITE_P(
    Heuristics, Agree,
    ::testing::Values(Agreement{"manhattan_and_conflicts_on_scrambles", scrambles(40, 0, 12),
                                Heuristic::manhattan, Heuristic::linear_conflict},
                      Agreement{"pattern_sets_on_random_boards", random_4x4(6), Heuristic::pdb_555,
                                Heuristic::pdb_663}),
    [](const ::testing::TestParamInfo<Agreement>& info) { return info.param.name; });

TEST_F(Search, WeightKeepsTheLengthWithinItsFactor) {
  for (std::uint64_t seed = 0; seed < 8; ++seed) {
    const Board b = scrambled(4, 60, 100 + seed);
    const std::size_t optimal = solve_with(b, Heuristic::linear_conflict).moves.size();
    for (Heuristic h : {Heuristic::linear_conflict, Heuristic::pdb_663}) {
      for (double w : {1.5, 3.0}) {
        const SearchResult r = solve_with(b, h, w);
        EXPECT_TRUE(solves(b, r.moves));
        EXPECT_LE(static_cast<double>(r.moves.size()), w * static_cast<double>(optimal));
        EXPECT_EQ(r.lower_bound, lower_bound(b, with_heuristic(h)));
      }
    }
  }
}

// Sides 5 to 8: valid solutions, at least the lower bound long; the same result on every run.
// Boards are uniformly random, or `walk` moves from the goal where a random one takes too long.
class LargeSides : public ::testing::TestWithParam<std::tuple<std::size_t, double, int>> {};

TEST_P(LargeSides, ValidAndAboveLowerBound) {
  const auto [side, weight, walk] = GetParam();
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    const Board b = walk ? scrambled(side, static_cast<unsigned>(walk), seed)
                         : random_solvable_board(side, seed);
    SearchOptions o = with_heuristic(Heuristic::linear_conflict, weight);
    const SearchResult r = search(b, o);
    ASSERT_TRUE(solves(b, r.moves)) << "seed " << seed;
    EXPECT_LE(r.lower_bound, r.moves.size());
    EXPECT_LE(double(r.moves.size()), weight * r.lower_bound) << "seed " << seed;
    EXPECT_EQ(r.heuristic, Heuristic::linear_conflict);
    EXPECT_EQ(search(b, o).moves, r.moves) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, LargeSides,
                         ::testing::Values(std::tuple<std::size_t, double, int>{5, 2.0, 0},
                                           std::tuple<std::size_t, double, int>{5, 1.25, 70},
                                           std::tuple<std::size_t, double, int>{5, 3.0, 0},
                                           std::tuple<std::size_t, double, int>{6, 3.0, 0},
                                           std::tuple<std::size_t, double, int>{7, 5.0, 300},
                                           std::tuple<std::size_t, double, int>{8, 1.0, 40},
                                           std::tuple<std::size_t, double, int>{8, 2.0, 80}));

// A search of a hard board (minutes to hours): the time limit and the cancel flag end it at
// once (in CPU time, which a loaded machine does not stretch), and a flag already set stops a
// search before it starts.
struct LongSearch {
  const char* name;
  Board board;
  Heuristic heuristic;
};

class Stopping : public FrontDoor, public ::testing::WithParamInterface<LongSearch> {};

TEST_P(Stopping, TimeLimitAndCancelEndIt) {
  const LongSearch& c = GetParam();
  SearchOptions o = with_heuristic(c.heuristic);
  o.time_limit = 0.2;
  double t = puzzle::cpu_seconds();
  try {
    search(c.board, o);
    FAIL() << "not stopped";
  } catch (const Stopped& e) {
    EXPECT_EQ(e.why, Stopped::Why::time_limit);
  }
  EXPECT_LT(puzzle::cpu_seconds() - t, 2.0);

  std::atomic<bool> cancel{false};
  o.time_limit = 0;
  o.cancel = &cancel;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel.store(true);
  });
  t = puzzle::cpu_seconds();
  try {
    search(c.board, o);
    FAIL() << "not stopped";
  } catch (const Stopped& e) {
    EXPECT_EQ(e.why, Stopped::Why::cancelled);
  }
  stopper.join();
  EXPECT_LT(puzzle::cpu_seconds() - t, 2.0);
  EXPECT_THROW(search(goal_board(c.board.rows), o), Stopped);
}

INSTANTIATE_TEST_SUITE_P(
    Searches, Stopping,
    ::testing::Values(
        LongSearch{"manhattan_4x4", random_solvable_board(4, 11), Heuristic::manhattan},
        LongSearch{"linear_conflict_5x5", random_solvable_board(5, 7), Heuristic::linear_conflict},
        LongSearch{"automatic_10x10", random_solvable_board(10, 3), Heuristic::automatic}),
    [](const ::testing::TestParamInfo<LongSearch>& info) { return info.param.name; });

// Many searches at once give what each gives alone.
struct Batch {
  const char* name;
  std::vector<Board> boards;
  Heuristic heuristic;
  double weight;
};

class Threads : public FrontDoor, public ::testing::WithParamInterface<Batch> {};

TEST_P(Threads, GetTheSolutionsOfOneThread) {
  const Batch& c = GetParam();
  const SearchOptions o = with_heuristic(c.heuristic, c.weight);
  std::vector<std::string> alone;
  for (const Board& b : c.boards) alone.push_back(search(b, o).moves);
  std::vector<std::string> together(c.boards.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < c.boards.size(); ++i) {
    threads.emplace_back([&, i] { together[i] = search(c.boards[i], o).moves; });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(together, alone);
}

std::vector<Board> random_5x5() {
  std::vector<Board> boards;
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    boards.push_back(random_solvable_board(5, 100 + seed));
  }
  return boards;
}

INSTANTIATE_TEST_SUITE_P(
    Batches, Threads,
    ::testing::Values(Batch{"pdb_663_4x4", scrambles(45, 300, 8), Heuristic::pdb_663, 1.0},
                      Batch{"linear_conflict_5x5_weight_2", random_5x5(),
                            Heuristic::linear_conflict, 2.0}),
    [](const ::testing::TestParamInfo<Batch>& info) { return info.param.name; });

// Requests refused at the front door, with the exception and the start of the text users see.
enum class Call { search, lower_bound, solve_fast };

SearchOptions with_heuristic(Heuristic h, double weight, Board goal) {
  SearchOptions o = with_heuristic(h, weight);
  o.goal = std::move(goal);
  return o;
}

struct Refusal {
  const char* name;
  Board board;
  Heuristic heuristic;
  double weight;
  Call call;
  bool unsupported;  // Unsupported; else std::invalid_argument that is not Unsupported
  const char* text;  // what() starts with it
};

class Refusals : public FrontDoor, public ::testing::WithParamInterface<Refusal> {};

// Runs the call and checks that it is refused with the exception and the start of the text.
void expect_refused(Call call, const Board& board, const SearchOptions& o, bool unsupported,
                    const char* text) {
  try {
    switch (call) {
      case Call::search:
        search(board, o);
        break;
      case Call::lower_bound:
        lower_bound(board, o);
        break;
      case Call::solve_fast:
        solve_fast(
            board, o.goal, 64, [](std::string_view) { return true; }, nullptr);
        break;
    }
    FAIL() << "not refused";
  } catch (const std::exception& e) {
    const bool is_unsupported = dynamic_cast<const Unsupported*>(&e) != nullptr;
    EXPECT_EQ(is_unsupported, unsupported) << e.what();
    EXPECT_NE(dynamic_cast<const std::invalid_argument*>(&e), nullptr) << e.what();
    EXPECT_EQ(std::string(e.what()).rfind(text, 0), 0u) << e.what();
  }
}

TEST_P(Refusals, ThrowTheirText) {
  const Refusal& c = GetParam();
  expect_refused(c.call, c.board, with_heuristic(c.heuristic, c.weight), c.unsupported, c.text);
}

Board with_cells(Board b, std::size_t at, std::uint32_t value) {
  b.cells[at] = value;
  return b;
}

Board swapped(Board b) {
  std::swap(b.cells[0], b.cells[1]);
  return b;
}

Board shortened(Board b) {
  b.cells.pop_back();
  return b;
}

constexpr const char* kWeightRule = "weight must be a finite number >= 1";
constexpr const char* kUnsolvable = "the board cannot be solved: ";
constexpr const char* kRepeated =
    "tile 2 appears twice, at (0, 0) and (0, 1), and tile 1 is missing";
constexpr const char* kShape = "a board needs side x side cells and a side of 1 to 65535";

INSTANTIATE_TEST_SUITE_P(
    Requests, Refusals,
    ::testing::Values(
        Refusal{"pdb_663_on_3x3", random_solvable_board(3, 1), Heuristic::pdb_663, 1, Call::search,
                true, "heuristic pdb_663 is for 4x4 boards"},
        Refusal{"pdb_78_bound_on_3x3", random_solvable_board(3, 1), Heuristic::pdb_78, 1,
                Call::lower_bound, true, "heuristic pdb_78 is for 4x4 boards"},
        Refusal{"distance_table_on_4x4", random_solvable_board(4, 1), Heuristic::distance_table, 1,
                Call::search, true, "heuristic distance_table is for boards of side 1 to 3"},
        Refusal{"pdb_663_on_5x5", goal_board(5), Heuristic::pdb_663, 1, Call::search, true,
                "heuristic pdb_663 is for 4x4 boards"},
        Refusal{"pdb_5x5_on_6x6", goal_board(6), Heuristic::pdb_5x5, 1, Call::search, true,
                "heuristic pdb_5x5 is for 5x5 boards"},
        Refusal{"pdb_5x5_on_9x9", goal_board(9), Heuristic::pdb_5x5, 1, Call::search, true,
                "heuristic pdb_5x5 is for 5x5 boards"},
        Refusal{"pdb_78_bound_on_20x20", goal_board(20), Heuristic::pdb_78, 1, Call::lower_bound,
                true, "heuristic pdb_78 is for 4x4 boards"},
        Refusal{"weight_half_12x12", goal_board(12), Heuristic::automatic, 0.5, Call::search, false,
                kWeightRule},
        Refusal{"weight_half_4x4", random_solvable_board(4, 1), Heuristic::manhattan, 0.5,
                Call::search, false, kWeightRule},
        Refusal{"weight_half_5x5", goal_board(5), Heuristic::linear_conflict, 0.5, Call::search,
                false, kWeightRule},
        Refusal{"weight_zero_5x5", goal_board(5), Heuristic::linear_conflict, 0.0, Call::search,
                false, kWeightRule},
        Refusal{"weight_negative_5x5", goal_board(5), Heuristic::linear_conflict, -1.0,
                Call::search, false, kWeightRule},
        Refusal{"weight_nan_5x5", goal_board(5), Heuristic::linear_conflict, std::nan(""),
                Call::search, false, kWeightRule},
        Refusal{"unsolvable_3x3", swapped(goal_board(3)), Heuristic::automatic, 1, Call::search,
                false, kUnsolvable},
        Refusal{"unsolvable_5x5", swapped(goal_board(5)), Heuristic::linear_conflict, 1,
                Call::search, false, kUnsolvable},
        Refusal{"unsolvable_9x9", swapped(goal_board(9)), Heuristic::automatic, 1, Call::search,
                false, kUnsolvable},
        Refusal{"unsolvable_fast", swapped(goal_board(7)), Heuristic::automatic, 1,
                Call::solve_fast, false, kUnsolvable},
        Refusal{"repeated_value", with_cells(goal_board(3), 0, 2), Heuristic::automatic,
                1, Call::search, false, kRepeated},
        Refusal{"repeated_value_bound", with_cells(goal_board(3), 0, 2), Heuristic::manhattan, 1,
                Call::lower_bound, false, kRepeated},
        Refusal{"repeated_value_fast", with_cells(goal_board(3), 0, 2), Heuristic::automatic, 1,
                Call::solve_fast, false, kRepeated},
        Refusal{"value_out_of_range", with_cells(goal_board(2), 1, 4), Heuristic::automatic,
                1, Call::search, false, "cell (0, 1) holds 4, expected 0 to 3"},
        Refusal{"value_out_of_range_bound", with_cells(goal_board(2), 1, 4), Heuristic::manhattan,
                1, Call::lower_bound, false, "cell (0, 1) holds 4, expected 0 to 3"},
        Refusal{"short_board", shortened(goal_board(3)), Heuristic::automatic, 1, Call::search,
                false, kShape},
        Refusal{"short_board_bound", shortened(goal_board(3)), Heuristic::manhattan, 1,
                Call::lower_bound, false, kShape},
        Refusal{"short_board_fast", shortened(goal_board(3)), Heuristic::automatic, 1,
                Call::solve_fast, false, kShape}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// Goals refused at the front door, and heuristics that cannot serve a goal.
struct GoalRefusal {
  const char* name;
  Board board;
  Board goal;
  Heuristic heuristic;
  Call call;
  bool unsupported;
  const char* text;
};

class GoalRefusals : public FrontDoor, public ::testing::WithParamInterface<GoalRefusal> {};

TEST_P(GoalRefusals, ThrowTheirText) {
  const GoalRefusal& c = GetParam();
  expect_refused(c.call, c.board, with_heuristic(c.heuristic, 1, c.goal), c.unsupported, c.text);
}

Board blank_first(std::size_t rows, std::size_t cols) {
  return named_goal({rows, cols}, GoalName::blank_first);
}

// The blank in the middle of the bottom row: no symmetry carries it to a corner.
Board off_corner(std::size_t side) {
  Board goal = goal_board(side);
  std::swap(goal.cells[side * side - 1], goal.cells[side * side - 2]);
  return goal;
}

constexpr const char* kOtherShape = "goal has 3 rows of 2 cells, the board 2 rows of 3 cells";

INSTANTIATE_TEST_SUITE_P(
    Requests, GoalRefusals,
    ::testing::Values(
        GoalRefusal{"other_shape", Board{2, 3, {1, 2, 3, 4, 5, 0}}, blank_first(3, 2),
                    Heuristic::automatic, Call::search, false, kOtherShape},
        GoalRefusal{"other_shape_bound", Board{2, 3, {1, 2, 3, 4, 5, 0}}, blank_first(3, 2),
                    Heuristic::manhattan, Call::lower_bound, false, kOtherShape},
        GoalRefusal{"other_shape_fast", Board{2, 3, {1, 2, 3, 4, 5, 0}}, blank_first(3, 2),
                    Heuristic::automatic, Call::solve_fast, false, kOtherShape},
        GoalRefusal{"not_a_permutation", goal_board(2), Board{2, 2, {1, 1, 0, 3}},
                    Heuristic::automatic, Call::search, false,
                    "goal: tile 1 appears twice, at (0, 0) and (0, 1), and tile 2 is missing"},
        GoalRefusal{"unsolvable_to_the_goal", Board{3, 3, {0, 2, 1, 3, 4, 5, 6, 7, 8}},
                    blank_first(3, 3), Heuristic::automatic, Call::search, false,
                    "the board cannot be solved to the goal blank-first: "},
        GoalRefusal{"unsolvable_to_the_goal_fast", goal_board(4), blank_first(4, 4),
                    Heuristic::automatic, Call::solve_fast, false,
                    "the board cannot be solved to the goal blank-first: "},
        GoalRefusal{"unsolvable_to_a_board", swapped(goal_board(3)), off_corner(3),
                    Heuristic::automatic, Call::search, false,
                    "the board cannot be solved to the goal 1 2 3/4 5 6/7 0 8: "},
        GoalRefusal{"pattern_set_off_corner", off_corner(4), off_corner(4), Heuristic::pdb_663,
                    Call::search, true, "heuristic pdb_663 is for goals with the blank"},
        GoalRefusal{"pattern_set_bound_off_corner", goal_board(4), off_corner(4),
                    Heuristic::pdb_555, Call::lower_bound, true,
                    "heuristic pdb_555 is for goals with the blank"},
        GoalRefusal{"distance_table_off_corner", off_corner(3), off_corner(3),
                    Heuristic::distance_table, Call::search, true,
                    "heuristic distance_table is for goals with the blank"},
        GoalRefusal{"pattern_set_on_2x8", Board{2, 8, rect::blank_last(2, 8)}, Board{},
                    Heuristic::pdb_555, Call::search, true, "heuristic pdb_555 is for 4x4 boards"},
        GoalRefusal{"distance_table_on_1x4", Board{1, 4, {1, 2, 3, 0}}, Board{},
                    Heuristic::distance_table, Call::lower_bound, true,
                    "heuristic distance_table is for boards of side 1 to 3"}),
    [](const ::testing::TestParamInfo<GoalRefusal>& info) { return info.param.name; });

// The 15-puzzle with the blank first: each board and its blank-last image (turned half round,
// tile t renamed 16 - t) take as many moves, and the solution, replayed, ends on blank-first.
// The pattern tables serve the blank-first goal.
TEST_F(Search, BlankFirstBoardsTakeAsLongAsTheirBlankLastImages) {
  const Board goal = blank_first(4, 4);
  for (std::uint64_t seed = 0; seed < 6; ++seed) {
    rect::Cells cells = goal.cells;
    rect::random_walk(cells, 4, 4, 45, 900 + seed);
    const Board board{4, 4, cells};
    Board image{4, 4, rect::Cells(16)};
    for (std::size_t p = 0; p < 16; ++p) image.cells[15 - p] = cells[p] == 0 ? 0 : 16 - cells[p];
    SearchOptions o = with_heuristic(Heuristic::automatic, 1, goal);
    const SearchResult r = search(board, o);
    EXPECT_TRUE(rect::reaches(cells, 4, 4, r.moves, goal.cells)) << "seed " << seed;
    EXPECT_TRUE(r.heuristic == Heuristic::pdb_663 || r.heuristic == Heuristic::pdb_78);
    const SearchResult plain = search(image, with_heuristic(Heuristic::pdb_555));
    EXPECT_EQ(r.moves.size(), plain.moves.size()) << "seed " << seed;
    EXPECT_EQ(lower_bound(board, with_heuristic(Heuristic::pdb_555, 1, goal)),
              lower_bound(image, with_heuristic(Heuristic::pdb_555)));
    EXPECT_EQ(lower_bound(board, with_heuristic(Heuristic::linear_conflict, 1, goal)),
              lower_bound(image, with_heuristic(Heuristic::linear_conflict)));
  }
}

// Every board of small shapes against breadth-first search from the goal, under blank-last,
// blank-first and a goal drawn at random: solvability for every permutation of the cells; the
// optimal length for every board of 2x3 and 3x2, for a random sample and the farthest boards of
// the others; weighted searches within their factor of it. Requests this build does not search
// (shapes and goals the large search will serve) skip the searches.
using common::Shape;

std::vector<rect::Cells> goals_of(Shape shape) {
  rect::Cells drawn = rect::blank_first(shape.rows, shape.cols);
  puzzle::TestRandom rng(shape.rows * 100 + shape.cols);
  for (std::size_t i = drawn.size() - 1; i > 0; --i) {
    std::swap(drawn[i], drawn[rng.below(static_cast<std::uint32_t>(i + 1))]);
  }
  return {rect::blank_last(shape.rows, shape.cols), rect::blank_first(shape.rows, shape.cols),
          drawn};
}

rect::Cells from_key(std::uint64_t key, std::size_t n) {
  rect::Cells cells(n);
  for (std::size_t i = n; i-- > 0; key >>= 4) cells[i] = static_cast<std::uint32_t>(key & 15);
  return cells;
}

// The boards whose lengths are checked: all when there are few, else `count` spread over the
// map and every board at the largest distance.
std::vector<std::pair<rect::Cells, int>> sample(const std::unordered_map<std::uint64_t, int>& dist,
                                                std::size_t n, std::size_t count) {
  std::vector<std::pair<rect::Cells, int>> out;
  int farthest = 0;
  for (const auto& [key, d] : dist) farthest = std::max(farthest, d);
  const std::size_t step = dist.size() <= count ? 1 : dist.size() / count;
  std::size_t i = 0;
  for (const auto& [key, d] : dist) {
    if (i++ % step == 0 || d == farthest) out.emplace_back(from_key(key, n), d);
  }
  return out;
}

class EveryBoard : public FrontDoor, public ::testing::WithParamInterface<Shape> {};

TEST_P(EveryBoard, AgreesWithBreadthFirstSearch) {
  const Shape shape = GetParam();
  const std::size_t n = shape.cells();
  bool skipped = false;
  for (const rect::Cells& goal_cells : goals_of(shape)) {
    const Board goal{shape.rows, shape.cols, goal_cells};
    const std::unordered_map<std::uint64_t, int> dist =
        rect::distances(shape.rows, shape.cols, goal_cells);
    std::size_t permutations = 1;
    for (std::size_t k = 2; k <= n; ++k) permutations *= k;
    EXPECT_EQ(dist.size(), permutations / 2) << goal_name(goal);
    // Solvability of every permutation.
    Board board{shape.rows, shape.cols, rect::blank_first(shape.rows, shape.cols)};
    std::size_t disagree = 0;
    do {
      const bool reaches =
          dist.count(puzzle::board_key(std::span<const std::uint32_t>(board.cells))) != 0;
      disagree += unsolvable_to(board, goal).empty() != reaches;
    } while (std::next_permutation(board.cells.begin(), board.cells.end()));
    EXPECT_EQ(disagree, 0u) << shape.rows << "x" << shape.cols << " goal " << goal_name(goal);
    // Optimal and weighted lengths.
    for (const auto& [cells, d] : sample(dist, n, 300)) {
      const Board b{shape.rows, shape.cols, cells};
      SearchResult r;
      try {
        r = search(b, with_heuristic(Heuristic::automatic, 1, goal));
      } catch (const Unsupported&) {
        skipped = true;
        break;
      }
      ASSERT_TRUE(rect::reaches(cells, shape.rows, shape.cols, r.moves, goal_cells));
      ASSERT_EQ(r.moves.size(), static_cast<std::size_t>(d)) << goal_name(b);
      EXPECT_LE(r.lower_bound, r.moves.size());
      for (const double w : {1.5, 2.0}) {
        const SearchResult bounded = search(b, with_heuristic(Heuristic::automatic, w, goal));
        ASSERT_TRUE(rect::reaches(cells, shape.rows, shape.cols, bounded.moves, goal_cells));
        EXPECT_LE(static_cast<double>(bounded.moves.size()), w * d) << goal_name(b);
      }
    }
  }
  if (skipped) GTEST_SKIP() << "the search does not serve every goal of this shape yet";
}

INSTANTIATE_TEST_SUITE_P(Shapes, EveryBoard,
                         ::testing::Values(Shape{2, 3}, Shape{3, 2}, Shape{2, 4}, Shape{4, 2},
                                           Shape{2, 5}, Shape{3, 3}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           return std::to_string(info.param.rows) + "x" +
                                  std::to_string(info.param.cols);
                         });

// The fast solver reaches every goal: corner goals by their symmetry, others by the walk after
// the standard goal; its length within its bound.
TEST(FastToGoals, ReachTheGoal) {
  const Shape shapes[] = {{3, 3}, {4, 4}, {6, 6}, {9, 9}, {2, 3}, {3, 7}, {7, 3}, {1, 6}};
  bool skipped = false;
  for (const Shape shape : shapes) {
    for (const rect::Cells& goal_cells : goals_of(shape)) {
      for (std::uint64_t seed = 0; seed < 3; ++seed) {
        const Board goal{shape.rows, shape.cols, goal_cells};
        rect::Cells cells = goal_cells;
        rect::random_walk(cells, shape.rows, shape.cols, 300, seed);
        std::string moves;
        std::uint64_t emitted = 0;
        try {
          emitted = solve_fast(
              Board{shape.rows, shape.cols, cells}, goal, 7,
              [&](std::string_view piece) {
                EXPECT_LE(piece.size(), 7u);
                moves.append(piece);
                return true;
              },
              nullptr);
        } catch (const Unsupported&) {
          skipped = true;
          continue;
        }
        EXPECT_EQ(emitted, moves.size());
        EXPECT_TRUE(rect::reaches(cells, shape.rows, shape.cols, moves, goal_cells))
            << shape.rows << "x" << shape.cols << " goal " << goal_name(goal);
        EXPECT_LE(moves.size(), fast_length_bound(shape.rows, shape.cols, goal));
      }
    }
  }
  if (skipped) GTEST_SKIP() << "the fast solver does not serve every shape yet";
}

}  // namespace
}  // namespace korvane::solver
