// The anytime search (anytime.h, through the front door's search_anytime) on a fake clock: it
// stops at the first reading past the deadline, its solution is valid (replayed by the tests'
// own mover), its bound is proven (at most the exact length, known from the tests' breadth-first
// distances or an optimal search), and with time enough it ends proven optimal.
#include "src/solver/anytime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "src/solver/board.h"
#include "src/solver/heuristics.h"
#include "src/solver/solve.h"
#include "tests/common/puzzle.h"

namespace korvane::solver {
namespace {

namespace puzzle = korvane::testing;
using Clock = StopControl::Clock;

// A clock that advances one millisecond at each reading, and sets `cancel_at_reading`'s flag when
// it gets there (0: never).
std::atomic<std::int64_t> readings{0};
std::int64_t cancel_at_reading = 0;
std::atomic<bool> cancel_flag{false};

Clock::time_point fake_now() {
  const std::int64_t n = readings++;
  if (cancel_at_reading != 0 && n >= cancel_at_reading) cancel_flag.store(true);
  return Clock::time_point(std::chrono::milliseconds(n));
}

class Anytime : public ::testing::Test {
 protected:
  void SetUp() override {
    readings = 0;
    cancel_at_reading = 0;
    cancel_flag = false;
  }
  // The anytime search with the deadline `ticks` readings after the start.
  static SearchResult run(const Board& b, std::int64_t ticks,
                          Heuristic h = Heuristic::linear_conflict) {
    SearchOptions o;
    o.heuristic = h;
    o.time_limit = static_cast<double>(ticks) / 1000;
    o.cancel = &cancel_flag;
    return search_anytime(b, o, &fake_now);
  }
};

::testing::AssertionResult solves(const Board& start, const std::string& moves) {
  return puzzle::solves(start.cells, start.rows, moves);
}

// A 6x6 board is not solved optimally in a few hundred thousand nodes: the search runs to the
// deadline and stops at the first reading past it, with the best solution found and a bound no
// higher than its length.
TEST_F(Anytime, StopsAtTheFirstReadingPastTheDeadline) {
  for (const std::int64_t ticks : {2, 5, 60}) {
    SetUp();
    const Board b = random_solvable_board(6, 7);
    const SearchResult r = run(b, ticks);
    EXPECT_EQ(readings.load(), ticks + 1) << ticks;  // the start, then the checks to the deadline
    ASSERT_TRUE(solves(b, r.moves)) << ticks;
    EXPECT_LT(r.lower_bound, r.moves.size()) << ticks;
    EXPECT_GE(r.lower_bound, linear_conflict(b)) << ticks;
  }
}

// Against exact lengths: every 3x3 board drawn (breadth-first distances) and 4x4 and 5x5 boards
// some way from the goal (an optimal search), at deadlines from the first search's start to far
// away: the solution is valid, the bound is at most the exact length, and with time enough both
// are the exact length.
TEST_F(Anytime, BoundProvenAndOptimalWithTimeEnough) {
  struct Case {
    std::size_t side;
    unsigned steps;  // 0: a uniformly random board
  };
  for (const Case c : {Case{3, 0}, Case{4, 40}, Case{5, 36}}) {
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
      const Board b = c.steps == 0
                          ? random_solvable_board(c.side, seed)
                          : Board{c.side, c.side, puzzle::random_walk(c.side, c.steps, seed)};
      SearchOptions optimal;
      optimal.heuristic = Heuristic::linear_conflict;
      const std::size_t exact = c.side == 3 ? static_cast<std::size_t>(puzzle::bfs_distance(
                                                  std::span<const std::uint32_t>(b.cells), 3))
                                            : search(b, optimal).moves.size();
      for (const std::int64_t ticks : {2, 3, 6, 1000000}) {
        SetUp();
        const SearchResult r = run(b, ticks);
        ASSERT_TRUE(solves(b, r.moves)) << c.side << " seed " << seed << " ticks " << ticks;
        EXPECT_LE(r.lower_bound, exact) << c.side << " seed " << seed << " ticks " << ticks;
        EXPECT_GE(r.moves.size(), exact) << c.side << " seed " << seed << " ticks " << ticks;
        if (ticks == 1000000) {
          EXPECT_EQ(r.moves.size(), exact) << c.side << " seed " << seed;
          EXPECT_EQ(r.lower_bound, exact) << c.side << " seed " << seed;
        }
      }
    }
  }
}

// The deadline passed before the first solution: the time limit's Stopped, as a search's. A
// cancel while a search improves on the first solution is not a deadline: it propagates.
TEST_F(Anytime, NoSolutionByTheDeadlineAndACancelAreStopped) {
  struct Case {
    std::int64_t ticks, cancel_at;
    Stopped::Why why;
  };
  for (const Case c :
       {Case{1, 0, Stopped::Why::time_limit}, Case{1000, 3, Stopped::Why::cancelled}}) {
    SetUp();
    cancel_at_reading = c.cancel_at;
    try {
      run(random_solvable_board(6, 2), c.ticks);
      ADD_FAILURE() << "no Stopped after " << c.ticks;
    } catch (const Stopped& e) {
      EXPECT_EQ(e.why, c.why) << c.ticks;
    }
  }
}

// A solved board is optimal at once; a weight is refused (the searches choose their own).
TEST_F(Anytime, SolvedBoardAndWeightRefused) {
  const SearchResult solved = run(Board{5, 5, puzzle::goal_cells(5)}, 10);
  EXPECT_EQ(solved.moves, "");
  EXPECT_EQ(solved.lower_bound, 0u);
  SearchOptions o;
  o.weight = 1.5;
  EXPECT_THROW(search_anytime(random_solvable_board(5, 1), o), std::invalid_argument);
}

}  // namespace
}  // namespace korvane::solver
