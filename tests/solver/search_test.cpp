// search() and lower_bound() through the front door: solutions reach the goal, are optimal
// where two independent ways of finding the optimum agree, and requests are checked.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "src/common/random.h"
#include "src/solver/board.h"
#include "src/solver/solve.h"
#include "tests/common/cpu_time.h"
#include "tests/solver/search_test_support.h"

namespace korvane::solver {
namespace {

using testing::apply_moves;
using testing::is_goal;
using testing::scrambled;
using testing::with_heuristic;

// Sets just the heuristic and weight, leaving every other option at its default. Exceptions from
// search() pass through, which the refusal tests rely on.
SearchResult solve_with(const Board& b, Heuristic h, double weight = 1.0) {
  SearchOptions o;
  o.heuristic = h;
  o.weight = weight;
  return search(b, o);
}

class Search : public ::testing::Test {
 protected:
  // GoogleTest runs this once before the first test of the suite, so the tests share the setup
  // instead of repeating it.
  static void SetUpTestSuite() { testing::use_shared_tables(); }
};

// Replays the moves on a copy, so the caller's board stays usable for further searches. A failed
// ASSERT_TRUE leaves only this helper: the calling test carries on with its own checks.
void expect_solves(const Board& start, const std::string& moves) {
  Board b = start;
  ASSERT_TRUE(apply_moves(b, moves)) << moves;
  EXPECT_TRUE(is_goal(b)) << moves;
}

TEST_F(Search, SolvedBoardsAndSideOneNeedNoMoves) {
  for (std::size_t side = 1; side <= 4; ++side) {
    const SearchResult r = solve_with(testing::goal_board(side), Heuristic::automatic);
    EXPECT_EQ(r.moves, "") << side;
    EXPECT_EQ(r.lower_bound, 0u) << side;
    EXPECT_EQ(r.nodes, 0u) << side;
    EXPECT_NE(r.heuristic, Heuristic::automatic) << side;
  }
}

// On 2x2 and 3x3 the distance table and IDA* with each heuristic are independent ways to the
// optimum: their lengths must agree, and the bounds must not exceed it. The table's walk expands
// one position a move, the fewest any search can, so IDA*'s counts are at least as large.
TEST_F(Search, SmallSidesAgreeAcrossHeuristics) {
  for (std::size_t side : {2u, 3u}) {
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
      const Board b = random_solvable_board(side, seed);
      const SearchResult exact = solve_with(b, Heuristic::automatic);
      EXPECT_EQ(exact.heuristic, Heuristic::distance_table);
      expect_solves(b, exact.moves);
      EXPECT_EQ(exact.lower_bound, exact.moves.size());
      EXPECT_EQ(exact.nodes, exact.moves.size()) << side << " seed " << seed;
      for (Heuristic h : {Heuristic::manhattan, Heuristic::linear_conflict}) {
        const SearchResult r = solve_with(b, h);
        expect_solves(b, r.moves);
        EXPECT_EQ(r.moves.size(), exact.moves.size()) << side << " seed " << seed;
        EXPECT_EQ(r.lower_bound, lower_bound(b, with_heuristic(h)));
        EXPECT_LE(r.lower_bound, exact.moves.size());
        EXPECT_GE(r.nodes, exact.nodes) << side << " seed " << seed;
      }
    }
  }
}

// Side 4 has no distance table to compare with, so the two heuristics check each other: each
// solution must replay to the goal, and both must have the same length.
TEST_F(Search, FourByFourManhattanAndConflictsAgree) {
  for (std::uint64_t seed = 0; seed < 12; ++seed) {
    const Board b = scrambled(4, 40, seed);
    const SearchResult md = solve_with(b, Heuristic::manhattan);
    const SearchResult lc = solve_with(b, Heuristic::linear_conflict);
    expect_solves(b, md.moves);
    expect_solves(b, lc.moves);
    EXPECT_EQ(md.moves.size(), lc.moves.size()) << seed;
    EXPECT_LE(lc.lower_bound, lc.moves.size());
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
      expect_solves(b, r.moves);
      ASSERT_EQ(r.moves.size(), lc.moves.size()) << heuristic_name(h) << " seed " << seed;
      EXPECT_EQ(r.heuristic, h);
      Board along = b;
      for (std::size_t i = 0; i <= r.moves.size(); ++i) {
        EXPECT_LE(lower_bound(along, with_heuristic(h)), r.moves.size() - i);
        if (i < r.moves.size()) apply_moves(along, r.moves.substr(i, 1));
      }
    }
  }
}

// Only pattern heuristics are compared here, on boards drawn at random rather than scrambled. Two
// different tile splits have to reach the same length.
TEST_F(Search, RandomBoardsAgreeAcrossPatternSets) {
  for (std::uint64_t seed = 0; seed < 6; ++seed) {
    const Board b = random_solvable_board(4, seed);
    const SearchResult a = solve_with(b, Heuristic::pdb_555);
    const SearchResult c = solve_with(b, Heuristic::pdb_663);
    expect_solves(b, a.moves);
    expect_solves(b, c.moves);
    EXPECT_EQ(a.moves.size(), c.moves.size()) << seed;
    EXPECT_LE(c.lower_bound, c.moves.size());
    // Same board, same heuristic: the same solution.
    EXPECT_EQ(solve_with(b, Heuristic::pdb_663).moves, c.moves);
  }
}

TEST_F(Search, WeightKeepsTheLengthWithinItsFactor) {
  for (std::uint64_t seed = 0; seed < 8; ++seed) {
    const Board b = scrambled(4, 60, 100 + seed);
    const std::size_t optimal = solve_with(b, Heuristic::linear_conflict).moves.size();
    for (Heuristic h : {Heuristic::linear_conflict, Heuristic::pdb_663}) {
      for (double w : {1.5, 3.0}) {
        const SearchResult r = solve_with(b, h, w);
        expect_solves(b, r.moves);
        EXPECT_LE(static_cast<double>(r.moves.size()), w * static_cast<double>(optimal));
        EXPECT_EQ(r.lower_bound, lower_bound(b, with_heuristic(h)));
      }
    }
  }
}

// A hard board under Manhattan takes minutes; both ways of stopping it end it at once (in CPU
// time, which a loaded machine does not stretch).
TEST_F(Search, TimeLimitAndCancelStopALongSearch) {
  const Board hard = random_solvable_board(4, 11);
  SearchOptions o;
  o.heuristic = Heuristic::manhattan;
  o.time_limit = 0.2;
  double t = korvane::testing::cpu_seconds();
  try {
    search(hard, o);
    FAIL() << "not stopped";
  } catch (const Stopped& e) {
    EXPECT_EQ(e.why, Stopped::Why::time_limit);
  }
  EXPECT_LT(korvane::testing::cpu_seconds() - t, 2.0);

  std::atomic<bool> cancel{false};
  o.time_limit = 0;
  o.cancel = &cancel;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel.store(true);
  });
  t = korvane::testing::cpu_seconds();
  try {
    search(hard, o);
    FAIL() << "not stopped";
  } catch (const Stopped& e) {
    EXPECT_EQ(e.why, Stopped::Why::cancelled);
  }
  stopper.join();
  EXPECT_LT(korvane::testing::cpu_seconds() - t, 2.0);
  // A flag already set stops the search before it starts.
  EXPECT_THROW(search(testing::goal_board(4), o), Stopped);
}

// Many searches at once give what one search gives.
TEST_F(Search, ThreadsGetTheSolutionsOfOneThread) {
  std::vector<Board> boards;
  // The reference answers are computed one by one before any thread starts.
  std::vector<std::string> alone;
  for (std::uint64_t seed = 0; seed < 8; ++seed) {
    boards.push_back(scrambled(4, 45, 300 + seed));
    alone.push_back(solve_with(boards.back(), Heuristic::pdb_663).moves);
  }
  // Sized up front so that each thread assigns its own element and the vector never reallocates
  // while they run.
  std::vector<std::string> together(boards.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    // The index is captured by value because the loop changes it while threads are running; the
    // vectors are shared by reference and outlive the joins.
    threads.emplace_back([&, i] { together[i] = solve_with(boards[i], Heuristic::pdb_663).moves; });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(together, alone);
}

TEST_F(Search, RequestsOutsideTheirSideAreRefused) {
  const Board b3 = random_solvable_board(3, 1), b4 = random_solvable_board(4, 1);
  EXPECT_THROW(solve_with(b3, Heuristic::pdb_663), Unsupported);
  EXPECT_THROW(lower_bound(b3, with_heuristic(Heuristic::pdb_78)), Unsupported);
  EXPECT_THROW(solve_with(b4, Heuristic::distance_table), Unsupported);
  EXPECT_THROW(solve_with(b4, Heuristic::manhattan, 0.5), std::invalid_argument);
  Board repeated = testing::goal_board(3);
  repeated.cells[0] = 2;
  Board out_of_range = testing::goal_board(2);
  out_of_range.cells[1] = 4;
  Board short_board = testing::goal_board(3);
  short_board.cells.pop_back();
  for (const Board& bad : {repeated, out_of_range, short_board}) {
    EXPECT_THROW(solve_with(bad, Heuristic::automatic), std::invalid_argument);
    EXPECT_THROW(lower_bound(bad, with_heuristic(Heuristic::manhattan)), std::invalid_argument);
  }
  Board unsolvable = testing::goal_board(3);
  std::swap(unsolvable.cells[0], unsolvable.cells[1]);
  EXPECT_THROW(solve_with(unsolvable, Heuristic::automatic), std::invalid_argument);
}

TEST(Heuristic, NamesRoundTrip) {
  for (Heuristic h :
       {Heuristic::automatic, Heuristic::manhattan, Heuristic::linear_conflict, Heuristic::pdb_555,
        Heuristic::pdb_663, Heuristic::pdb_78, Heuristic::distance_table}) {
    // parse_heuristic() reports success through its return value and writes the result here, so
    // the assertion must pass before parsed is read.
    Heuristic parsed;
    ASSERT_TRUE(parse_heuristic(heuristic_name(h), parsed));
    EXPECT_EQ(parsed, h);
  }
  Heuristic ignored;
  // One letter short of a valid name: near matches are rejected, not guessed.
  EXPECT_FALSE(parse_heuristic("manhatan", ignored));
}

}  // namespace
}  // namespace korvane::solver
