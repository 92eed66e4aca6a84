// The front door (solve.h): search() and lower_bound() on every side they serve. Solutions reach
// the goal (replayed by the tests' own mover), are optimal where two independent ways of finding
// the optimum agree, keep within their weight; stopping, threads and refusals by side and
// heuristic.
#include "src/solver/solve.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "src/solver/board.h"
#include "tests/common/cpu_time.h"
#include "tests/common/puzzle.h"

namespace korvane::solver {
namespace {

namespace puzzle = korvane::testing;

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

TEST_P(Refusals, ThrowTheirText) {
  const Refusal& c = GetParam();
  const SearchOptions o = with_heuristic(c.heuristic, c.weight);
  try {
    switch (c.call) {
      case Call::search:
        search(c.board, o);
        break;
      case Call::lower_bound:
        lower_bound(c.board, o);
        break;
      case Call::solve_fast:
        solve_fast(
            c.board, 64, [](std::string_view) { return true; }, nullptr);
        break;
    }
    FAIL() << "not refused";
  } catch (const std::exception& e) {
    const bool unsupported = dynamic_cast<const Unsupported*>(&e) != nullptr;
    EXPECT_EQ(unsupported, c.unsupported) << e.what();
    EXPECT_NE(dynamic_cast<const std::invalid_argument*>(&e), nullptr) << e.what();
    EXPECT_EQ(std::string(e.what()).rfind(c.text, 0), 0u) << e.what();
  }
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

}  // namespace
}  // namespace korvane::solver
