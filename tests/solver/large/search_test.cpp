// The large-side search (large/search.h) and what it runs on: its length bound against exact
// distances (the tests' breadth-first search of every 3x3 board, the optimal 4x4 search),
// solutions replayed by the tests' own mover, the beam under a cost bound, the heuristics'
// admissibility and incremental updates.
#include "src/solver/large/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "src/solver/board.h"
#include "src/solver/heuristics.h"
#include "src/solver/large/beam.h"
#include "src/solver/large/board.h"
#include "src/solver/large/heuristics.h"
#include "src/solver/large/pattern_builder.h"
#include "src/solver/large/pattern_heuristic.h"
#include "src/solver/solve.h"
#include "src/solver/stop_control.h"
#include "tests/common/puzzle.h"

namespace korvane::solver::large {
namespace {

namespace puzzle = korvane::testing;

// The goal after `steps` random blank moves, none undoing the one before.
Board scrambled(std::size_t side, unsigned steps, std::uint64_t seed) {
  return {side, side, puzzle::random_walk(side, steps, seed)};
}

std::uint64_t key_of(const Board& b) {
  return puzzle::board_key(std::span<const std::uint32_t>(b.cells));
}

::testing::AssertionResult solves(const Board& start, const std::string& moves) {
  return puzzle::solves(start.cells, start.cols, moves);
}

// Pattern tables of small patterns covering every tile of a side.
PatternSet small_pattern_set(std::size_t side, std::size_t per_pattern) {
  PatternSet set;
  set.side = side;
  std::vector<std::uint8_t> tiles;
  for (std::size_t t = 1; t < side * side; ++t) tiles.push_back(static_cast<std::uint8_t>(t));
  for (std::size_t i = 0; i < tiles.size(); i += per_pattern) {
    const auto end =
        tiles.begin() + static_cast<std::ptrdiff_t>(std::min(tiles.size(), i + per_pattern));
    set.tiles.emplace_back(tiles.begin() + static_cast<std::ptrdiff_t>(i), end);
  }
  for (std::size_t p = 0; p < set.tiles.size(); ++p) {
    for (std::uint8_t t : set.tiles[p]) set.pattern_of[t] = static_cast<std::uint8_t>(p);
    set.add_table(build_pattern_table(side, set.tiles[p], {}));
  }
  return set;
}

const PatternSet& set_3x3() {
  static const PatternSet set = small_pattern_set(3, 3);
  return set;
}

enum class Kind { manhattan, linear_conflict, patterns };

SearchResult run(const Board& b, Kind kind, double weight) {
  if (kind == Kind::patterns) {
    return search(b, Heuristic::pdb_5x5, weight, StopControl(), &set_3x3());
  }
  const Heuristic h = kind == Kind::manhattan ? Heuristic::manhattan : Heuristic::linear_conflict;
  return search(b, h, weight, StopControl(), nullptr);
}

// Every 3x3 board drawn: the solution is valid and within W of the exact distance, weight 1 is
// exact, and the lower bound is proven (at most the exact distance) and is what the search
// accepted the solution by (the length is at most W times it).
class GeneralBound3x3 : public ::testing::TestWithParam<std::tuple<Kind, double>> {};

TEST_P(GeneralBound3x3, LengthWithinWeightOfExactDistance) {
  const auto [kind, weight] = GetParam();
  const auto& dist = puzzle::bfs_distances(3);
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    const Board b = random_solvable_board(3, seed);
    const unsigned exact = static_cast<unsigned>(dist.at(key_of(b)));
    const SearchResult r = run(b, kind, weight);
    ASSERT_TRUE(solves(b, r.moves)) << "seed " << seed;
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

// A ceiling at the exact distance: no solution, and the bound proves none is shorter; two moves
// above it (the next length of the solutions' parity): an optimal solution at any weight. The
// bound it follows while it runs ends at the one it returns.
TEST(GeneralCeiling, OnlyShorterSolutionsAndTheProofThatNoneIs) {
  const auto& dist = puzzle::bfs_distances(3);
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    const Board b = random_solvable_board(3, seed);
    const unsigned exact = static_cast<unsigned>(dist.at(key_of(b)));
    for (const double weight : {1.0, 2.0, 5.0}) {
      unsigned proven = 0;
      const SearchResult none = search(b, Heuristic::linear_conflict, weight, StopControl(),
                                       nullptr, Ceiling{exact, &proven});
      EXPECT_EQ(none.moves, "") << "seed " << seed << " W " << weight;
      EXPECT_EQ(none.lower_bound, exact) << "seed " << seed << " W " << weight;
      EXPECT_EQ(proven, exact) << "seed " << seed << " W " << weight;
      const SearchResult r = search(b, Heuristic::linear_conflict, weight, StopControl(), nullptr,
                                    Ceiling{exact + 2, &proven});
      ASSERT_TRUE(solves(b, r.moves)) << "seed " << seed << " W " << weight;
      EXPECT_EQ(r.moves.size(), exact) << "seed " << seed << " W " << weight;
      EXPECT_EQ(proven, r.lower_bound) << "seed " << seed << " W " << weight;
    }
  }
}

// The beam under a cost bound: what it returns solves the board within the bound, and it returns
// nothing when the bound is below the exact distance, whatever the width.
TEST(GeneralBeam, SolutionsWithinTheCostBoundOnly) {
  const Geometry& geo = geometry(3);
  const auto& dist = puzzle::bfs_distances(3);
  LinearConflictHeuristic h(geo);
  const StopControl stop(nullptr, 0);
  BeamSearch<LinearConflictHeuristic, 2> beam(geo, h, stop);
  std::size_t found_at_exact = 0;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    const Board b = random_solvable_board(3, seed);
    const unsigned exact = static_cast<unsigned>(dist.at(key_of(b)));
    for (std::size_t width : {1, 8, 256}) {
      for (unsigned cost : {exact - 2, exact, exact + 6}) {
        std::string moves = "unchanged";
        const bool found = beam.run(make_grid(b), width, cost, moves);
        if (cost < exact) {
          EXPECT_FALSE(found) << "seed " << seed << " width " << width;
        } else if (found) {
          EXPECT_TRUE(solves(b, moves)) << "seed " << seed << " width " << width;
          EXPECT_LE(moves.size(), cost) << "seed " << seed << " width " << width;
          found_at_exact += cost == exact && width == 256;
        }
      }
    }
  }
  // A wide beam finds most optimal solutions of the 3x3 board.
  EXPECT_GE(found_at_exact, 30u);
}

// The heuristics never exceed the exact distance, over every 3x3 board, and linear conflicts
// never fall below Manhattan distance.
TEST(GeneralHeuristics, AdmissibleOnEvery3x3Board) {
  const Geometry& geo = geometry(3);
  for (const auto& [key, distance] : puzzle::bfs_distances(3)) {
    const unsigned exact = static_cast<unsigned>(distance);
    Board b{3, 3, std::vector<std::uint32_t>(9)};
    std::uint64_t k = key;
    for (std::size_t i = 9; i-- > 0;) {
      b.cells[i] = static_cast<std::uint32_t>(k % 16);
      k /= 16;
    }
    const Grid grid = make_grid(b);
    const unsigned md = ManhattanHeuristic(geo).init(grid);
    const unsigned lc = LinearConflictHeuristic(geo).init(grid);
    const unsigned pdb = PatternHeuristic(geo, set_3x3()).init(grid);
    ASSERT_LE(md, lc);
    ASSERT_LE(lc, exact);
    ASSERT_LE(pdb, exact);
    ASSERT_EQ(pdb == 0, exact == 0);
  }
}

// The incremental updates along a long walk agree with the values of the whole board.
TEST(GeneralHeuristics, IncrementalMatchesWholeBoard) {
  for (std::size_t side : {3, 5, 8}) {
    const Geometry& geo = geometry(side);
    const PatternSet set = small_pattern_set(side, side == 8 ? 2 : 3);
    Grid grid = make_grid(random_solvable_board(side, side));
    LinearConflictHeuristic lc(geo);
    PatternHeuristic pdb(geo, set);
    lc.init(grid);
    pdb.init(grid);
    puzzle::TestRandom rng(side);
    for (int step = 0; step < 2000; ++step) {
      const std::uint8_t at = grid.blank();
      const std::uint8_t to = geo.neighbor[at][rng.below(4)];
      if (to == kNoCell) continue;
      const std::uint8_t tile = grid.slide(to);
      auto e1 = lc.eval(grid, tile, to, at);
      auto e2 = pdb.eval(grid, tile, to, at);
      lc.finish(e1);
      pdb.finish(e2);
      lc.commit(e1);
      pdb.commit(e2);
      LinearConflictHeuristic lc_whole(geo);
      PatternHeuristic pdb_whole(geo, set);
      ASSERT_EQ(lc.h(), lc_whole.init(grid)) << "side " << side << " step " << step;
      ASSERT_EQ(pdb.h(), pdb_whole.init(grid)) << "side " << side << " step " << step;
    }
  }
}

// 4x4 boards some way from the goal: weighted lengths within W of the optimal one, and the
// search agrees on the optimal length with the 4x4 core.
TEST(GeneralBound4x4, WeightedAgainstOptimal) {
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    const Board b = scrambled(4, 30 + 4 * static_cast<unsigned>(seed), seed);
    const SearchResult optimal = search(b, Heuristic::linear_conflict, 1.0, StopControl(), nullptr);
    ASSERT_TRUE(solves(b, optimal.moves));
    SearchOptions core;
    core.heuristic = Heuristic::linear_conflict;
    EXPECT_EQ(optimal.moves.size(), solver::search(b, core).moves.size()) << "seed " << seed;
    for (double w : {1.1, 1.5, 2.0, 3.0}) {
      const SearchResult r = search(b, Heuristic::linear_conflict, w, StopControl(), nullptr);
      ASSERT_TRUE(solves(b, r.moves)) << "seed " << seed << " W " << w;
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
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    const Board b = random_solvable_board(5, seed);
    const SearchResult r = search(b, Heuristic::pdb_5x5, 2.0, StopControl(), &set);
    ASSERT_TRUE(solves(b, r.moves));
    EXPECT_LE(r.lower_bound, r.moves.size());
    EXPECT_EQ(r.heuristic, Heuristic::pdb_5x5);
  }
}

// Sides above 8 (the wide layouts: 16-bit cells up to side 255, 32-bit above): boards a few moves
// from the goal against their exact distance (a search from both ends over the tests' mover),
// optimal at W = 1, within W times the proven bound and the exact distance above it.
class WideSides : public ::testing::TestWithParam<std::tuple<std::size_t, unsigned, Kind>> {};

TEST_P(WideSides, OptimalAndWithinTheirWeight) {
  const auto [side, steps, kind] = GetParam();
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    const Board b = scrambled(side, steps, seed);
    const int exact = puzzle::bidirectional_distance(std::span<const std::uint32_t>(b.cells), side);
    ASSERT_GT(exact, 0) << "seed " << seed;
    for (const double weight : {1.0, 1.5, 3.0}) {
      const SearchResult r = run(b, kind, weight);
      ASSERT_TRUE(solves(b, r.moves)) << "seed " << seed << " W " << weight;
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

// The wide heuristics: the values of the board's own (heuristics.h at the front door's floor),
// and their updates along a long walk equal to the values of the whole board.
template <class L>
void expect_wide_heuristics(std::size_t side, int steps) {
  const BasicGeometry<L> geo = make_geometry<L>(side);
  const Board board = random_solvable_board(side, side);
  BasicGrid<L> grid = make_grid<L>(board);
  BasicLinearConflict<L> lc(geo);
  BasicManhattan<L> md(geo);
  ASSERT_EQ(lc.init(grid), solver::linear_conflict(board)) << "side " << side;
  ASSERT_EQ(md.init(grid), solver::manhattan_distance(board)) << "side " << side;
  puzzle::TestRandom rng(side);
  for (int step = 0; step < steps; ++step) {
    const typename L::Cell at = grid.blank();
    const typename L::Cell to = geo.neighbor[at][rng.below(4)];
    if (to == L::kNoCell) continue;
    const typename L::Cell tile = grid.slide(to);
    auto e1 = lc.eval(grid, tile, to, at);
    auto e2 = md.eval(grid, tile, to, at);
    lc.commit(e1);
    md.commit(e2);
    ASSERT_EQ(lc.h(), BasicLinearConflict<L>(geo).init(grid)) << "side " << side << " " << step;
    ASSERT_EQ(md.h(), BasicManhattan<L>(geo).init(grid)) << "side " << side << " " << step;
  }
}

TEST(WideHeuristics, TheBoardsOwnValuesUpdatedIncrementally) {
  expect_wide_heuristics<WideLayout<std::uint16_t>>(9, 2000);
  expect_wide_heuristics<WideLayout<std::uint16_t>>(20, 1000);
  expect_wide_heuristics<WideLayout<std::uint32_t>>(300, 100);
}

// A wide beam, whose keys are made for the children kept: within the cost bound only.
TEST(WideBeam, SolutionsWithinTheCostBoundOnly) {
  using L = WideLayout<std::uint16_t>;
  using H = BasicLinearConflict<L>;
  const BasicGeometry<L> geo = make_geometry<L>(9);
  const H h(geo);
  const StopControl stop(nullptr, 0);
  BeamSearch<H, 0> beam(geo, h, stop);
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    const Board b = scrambled(9, 16, seed);
    const auto exact =
        unsigned(puzzle::bidirectional_distance(std::span<const std::uint32_t>(b.cells), 9));
    std::string moves;
    EXPECT_FALSE(beam.run(make_grid<L>(b), 256, exact - 2, moves)) << "seed " << seed;
    ASSERT_TRUE(beam.run(make_grid<L>(b), 256, exact + 4, moves)) << "seed " << seed;
    EXPECT_TRUE(solves(b, moves)) << "seed " << seed;
    EXPECT_LE(moves.size(), exact + 4) << "seed " << seed;
  }
}

}  // namespace
}  // namespace korvane::solver::large
