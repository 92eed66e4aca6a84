// search() and lower_bound() through the front door: solutions reach the goal, are optimal
// where two independent ways of finding the optimum agree, and requests are checked.
#include <gtest/gtest.h>

#include <string>

#include "src/solver/random_board.h"
#include "src/solver/solve.h"
#include "tests/solver/search_test_support.h"

namespace korvane::solver {
namespace {

using testing::apply_moves;
using testing::is_goal;
using testing::scrambled;

SearchResult solve_with(const Board& b, Heuristic h, double weight = 1.0) {
  SearchOptions o;
  o.heuristic = h;
  o.weight = weight;
  return search(b, o);
}

void expect_solves(const Board& start, const std::string& moves) {
  Board b = start;
  ASSERT_TRUE(apply_moves(b, moves)) << moves;
  EXPECT_TRUE(is_goal(b)) << moves;
}

TEST(Search, SolvedBoardsAndSideOneNeedNoMoves) {
  for (std::size_t side = 1; side <= 4; ++side) {
    const SearchResult r = solve_with(testing::goal_board(side), Heuristic::automatic);
    EXPECT_EQ(r.moves, "") << side;
    EXPECT_EQ(r.lower_bound, 0u) << side;
    EXPECT_NE(r.heuristic, Heuristic::automatic) << side;
  }
}

// On 2x2 and 3x3 the distance table and IDA* with each heuristic are independent ways to the
// optimum: their lengths must agree, and the bounds must not exceed it.
TEST(Search, SmallSidesAgreeAcrossHeuristics) {
  for (std::size_t side : {2u, 3u}) {
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
      const Board b = random_solvable_board(side, seed);
      const SearchResult exact = solve_with(b, Heuristic::automatic);
      EXPECT_EQ(exact.heuristic, Heuristic::distance_table);
      expect_solves(b, exact.moves);
      EXPECT_EQ(exact.lower_bound, exact.moves.size());
      for (Heuristic h : {Heuristic::manhattan, Heuristic::linear_conflict}) {
        const SearchResult r = solve_with(b, h);
        expect_solves(b, r.moves);
        EXPECT_EQ(r.moves.size(), exact.moves.size()) << side << " seed " << seed;
        EXPECT_EQ(r.lower_bound, lower_bound(b, h));
        EXPECT_LE(r.lower_bound, exact.moves.size());
      }
    }
  }
}

TEST(Search, FourByFourManhattanAndConflictsAgree) {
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

TEST(Search, WeightKeepsTheLengthWithinItsFactor) {
  for (std::uint64_t seed = 0; seed < 8; ++seed) {
    const Board b = scrambled(4, 60, 100 + seed);
    const std::size_t optimal = solve_with(b, Heuristic::linear_conflict).moves.size();
    for (double w : {1.5, 3.0}) {
      const SearchResult r = solve_with(b, Heuristic::linear_conflict, w);
      expect_solves(b, r.moves);
      EXPECT_LE(static_cast<double>(r.moves.size()), w * static_cast<double>(optimal));
      EXPECT_EQ(r.lower_bound, lower_bound(b, Heuristic::linear_conflict));
    }
  }
}

TEST(Search, RequestsOutsideTheirSideAreRefused) {
  const Board b3 = random_solvable_board(3, 1), b4 = random_solvable_board(4, 1);
  EXPECT_THROW(solve_with(b3, Heuristic::pdb_663), Unsupported);
  EXPECT_THROW(lower_bound(b3, Heuristic::pdb_78), Unsupported);
  EXPECT_THROW(solve_with(b4, Heuristic::distance_table), Unsupported);
  EXPECT_THROW(solve_with(b4, Heuristic::manhattan, 0.5), std::invalid_argument);
  Board unsolvable = testing::goal_board(3);
  std::swap(unsolvable.cells[0], unsolvable.cells[1]);
  EXPECT_THROW(solve_with(unsolvable, Heuristic::automatic), std::invalid_argument);
}

TEST(Heuristic, NamesRoundTrip) {
  for (Heuristic h :
       {Heuristic::automatic, Heuristic::manhattan, Heuristic::linear_conflict, Heuristic::pdb_555,
        Heuristic::pdb_663, Heuristic::pdb_78, Heuristic::distance_table}) {
    Heuristic parsed;
    ASSERT_TRUE(parse_heuristic(heuristic_name(h), parsed));
    EXPECT_EQ(parsed, h);
  }
  Heuristic ignored;
  EXPECT_FALSE(parse_heuristic("manhatan", ignored));
}

}  // namespace
}  // namespace korvane::solver
