// The large-side search: its length bound against exact distances (a BFS of every 3x3 board,
// the optimal 4x4 search), solutions replayed by a mover of the test's own, pattern tables against
// a plain search of their abstraction, and stopping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "src/common/random.h"
#include "src/solver/board.h"
#include "src/solver/large/beam.h"
#include "src/solver/large/board.h"
#include "src/solver/large/heuristics.h"
#include "src/solver/large/pattern_builder.h"
#include "src/solver/large/pattern_heuristic.h"
#include "src/solver/large/placement.h"
#include "src/solver/large/search.h"
#include "src/solver/solve.h"
#include "src/solver/stop_control.h"
#include "src/solver/tables/store.h"
#include "tests/common/cpu_time.h"

namespace korvane::solver {
namespace {

Board goal_board(std::size_t side) {
  Board b{side, std::vector<std::uint32_t>(side * side)};
  for (std::size_t i = 0; i + 1 < side * side; ++i) b.cells[i] = static_cast<std::uint32_t>(i + 1);
  return b;
}

std::size_t blank_of(const Board& b) {
  return static_cast<std::size_t>(std::find(b.cells.begin(), b.cells.end(), 0u) - b.cells.begin());
}

// Moves the blank by one letter; false when it would leave the board.
bool move_blank(Board& b, char letter) {
  const std::size_t n = b.side, at = blank_of(b), r = at / n, c = at % n;
  std::size_t to = 0;
  if (letter == 'U' && r > 0) {
    to = at - n;
  } else if (letter == 'D' && r + 1 < n) {
    to = at + n;
  } else if (letter == 'L' && c > 0) {
    to = at - 1;
  } else if (letter == 'R' && c + 1 < n) {
    to = at + 1;
  } else {
    return false;
  }
  std::swap(b.cells[at], b.cells[to]);
  return true;
}

// Whether `moves` takes `start` to the goal.
::testing::AssertionResult solves(const Board& start, const std::string& moves) {
  Board b = start;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (!move_blank(b, moves[i])) {
      return ::testing::AssertionFailure() << "move " << i << " '" << moves[i] << "' is illegal";
    }
  }
  if (b.cells != goal_board(b.side).cells) {
    return ::testing::AssertionFailure() << "the moves end off the goal";
  }
  return ::testing::AssertionSuccess();
}

// `count` blank moves from the goal, never straight back.
Board walk_from_goal(std::size_t side, std::uint64_t seed, int count) {
  Board b = goal_board(side);
  common::Rng rng(seed);
  char last = 0;
  const std::string letters = "UDLR";
  for (int done = 0; done < count;) {
    const char m = letters[rng.below(4)];
    const char back = m == 'U' ? 'D' : m == 'D' ? 'U' : m == 'L' ? 'R' : 'L';
    if (back == last) continue;
    if (move_blank(b, m)) {
      last = m;
      ++done;
    }
  }
  return b;
}

std::uint64_t encode(const Board& b) {
  std::uint64_t key = 0;
  for (std::uint32_t v : b.cells) key = key * 16 + v;
  return key;
}

// Distance to the goal of every 3x3 board, by breadth-first search from the goal.
const std::unordered_map<std::uint64_t, unsigned>& distances_3x3() {
  static const std::unordered_map<std::uint64_t, unsigned> all = [] {
    std::unordered_map<std::uint64_t, unsigned> dist;
    std::deque<Board> queue{goal_board(3)};
    dist[encode(queue.front())] = 0;
    while (!queue.empty()) {
      const Board b = queue.front();
      queue.pop_front();
      const unsigned d = dist[encode(b)];
      for (char m : std::string("UDLR")) {
        Board next = b;
        if (move_blank(next, m) && dist.emplace(encode(next), d + 1).second) {
          queue.push_back(next);
        }
      }
    }
    return dist;
  }();
  return all;
}

// Pattern tables of small patterns covering every tile of a side.
large::PatternSet small_pattern_set(std::size_t side, std::size_t per_pattern) {
  large::PatternSet set;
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
    set.add_table(large::build_pattern_table(side, set.tiles[p], {}));
  }
  return set;
}

const large::PatternSet& set_3x3() {
  static const large::PatternSet set = small_pattern_set(3, 3);
  return set;
}

enum class Kind { manhattan, linear_conflict, patterns };

SearchResult run(const Board& b, Kind kind, double weight) {
  if (kind == Kind::patterns) {
    return large::search(b, Heuristic::pdb_5x5, weight, StopControl(), &set_3x3());
  }
  const Heuristic h = kind == Kind::manhattan ? Heuristic::manhattan : Heuristic::linear_conflict;
  return large::search(b, h, weight, StopControl(), nullptr);
}

// Every 3x3 board drawn: the solution is valid and within W of the exact distance, weight 1 is
// exact, and the lower bound is proven (at most the exact distance) and is what the search
// accepted the solution by (the length is at most W times it).
class GeneralBound3x3 : public ::testing::TestWithParam<std::tuple<Kind, double>> {};

TEST_P(GeneralBound3x3, LengthWithinWeightOfExactDistance) {
  const auto [kind, weight] = GetParam();
  const auto& dist = distances_3x3();
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    const Board b = random_solvable_board(3, seed);
    const unsigned exact = dist.at(encode(b));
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

// The beam under a cost bound: what it returns solves the board within the bound, and it returns
// nothing when the bound is below the exact distance, whatever the width.
TEST(GeneralBeam, SolutionsWithinTheCostBoundOnly) {
  const large::Geometry& geo = large::geometry(3);
  const auto& dist = distances_3x3();
  large::LinearConflictHeuristic h(geo);
  const StopControl stop(nullptr, 0);
  large::BeamSearch<large::LinearConflictHeuristic, 2> beam(geo, h, stop);
  std::size_t found_at_exact = 0;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    const Board b = random_solvable_board(3, seed);
    const unsigned exact = dist.at(encode(b));
    for (std::size_t width : {1, 8, 256}) {
      for (unsigned cost : {exact - 2, exact, exact + 6}) {
        std::string moves = "unchanged";
        const bool found = beam.run(large::make_grid(b), width, cost, moves);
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
  const large::Geometry& geo = large::geometry(3);
  for (const auto& [key, exact] : distances_3x3()) {
    Board b{3, std::vector<std::uint32_t>(9)};
    std::uint64_t k = key;
    for (std::size_t i = 9; i-- > 0;) {
      b.cells[i] = static_cast<std::uint32_t>(k % 16);
      k /= 16;
    }
    const large::Grid grid = large::make_grid(b);
    const unsigned md = large::ManhattanHeuristic(geo).init(grid);
    const unsigned lc = large::LinearConflictHeuristic(geo).init(grid);
    const unsigned pdb = large::PatternHeuristic(geo, set_3x3()).init(grid);
    ASSERT_LE(md, lc);
    ASSERT_LE(lc, exact);
    ASSERT_LE(pdb, exact);
    ASSERT_EQ(pdb == 0, exact == 0);
  }
}

// The incremental updates along a long walk agree with the values of the whole board.
TEST(GeneralHeuristics, IncrementalMatchesWholeBoard) {
  for (std::size_t side : {3, 5, 8}) {
    const large::Geometry& geo = large::geometry(side);
    const large::PatternSet set = small_pattern_set(side, side == 8 ? 2 : 3);
    large::Grid grid = large::make_grid(random_solvable_board(side, side));
    large::LinearConflictHeuristic lc(geo);
    large::PatternHeuristic pdb(geo, set);
    lc.init(grid);
    pdb.init(grid);
    common::Rng rng(side);
    for (int step = 0; step < 2000; ++step) {
      const std::uint8_t at = grid.blank();
      const std::uint8_t to = geo.neighbor[at][rng.below(4)];
      if (to == large::kNoCell) continue;
      const std::uint8_t tile = grid.slide(to);
      auto e1 = lc.eval(grid, tile, to, at);
      auto e2 = pdb.eval(grid, tile, to, at);
      lc.finish(e1);
      pdb.finish(e2);
      lc.commit(e1);
      pdb.commit(e2);
      large::LinearConflictHeuristic lc_whole(geo);
      large::PatternHeuristic pdb_whole(geo, set);
      ASSERT_EQ(lc.h(), lc_whole.init(grid)) << "side " << side << " step " << step;
      ASSERT_EQ(pdb.h(), pdb_whole.init(grid)) << "side " << side << " step " << step;
    }
  }
}

// 4x4 boards some way from the goal: weighted lengths within W of the optimal one, and the
// search agrees on the optimal length with the 4x4 core.
TEST(GeneralBound4x4, WeightedAgainstOptimal) {
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    const Board b = walk_from_goal(4, seed, 30 + 4 * static_cast<int>(seed));
    const SearchResult optimal =
        large::search(b, Heuristic::linear_conflict, 1.0, StopControl(), nullptr);
    ASSERT_TRUE(solves(b, optimal.moves));
    SearchOptions core;
    core.heuristic = Heuristic::linear_conflict;
    EXPECT_EQ(optimal.moves.size(), search(b, core).moves.size()) << "seed " << seed;
    for (double w : {1.1, 1.5, 2.0, 3.0}) {
      const SearchResult r =
          large::search(b, Heuristic::linear_conflict, w, StopControl(), nullptr);
      ASSERT_TRUE(solves(b, r.moves)) << "seed " << seed << " W " << w;
      EXPECT_LE(double(r.moves.size()), w * double(optimal.moves.size()))
          << "seed " << seed << " W " << w;
      EXPECT_LE(r.lower_bound, optimal.moves.size());
      EXPECT_LE(double(r.moves.size()), w * r.lower_bound) << "seed " << seed << " W " << w;
    }
    EXPECT_EQ(optimal.lower_bound, optimal.moves.size()) << "seed " << seed;
  }
}

// Sides 5 to 8: valid solutions, at least the lower bound long; the same result on every run.
// Boards are uniformly random, or `walk` moves from the goal where a random one takes too long.
class GeneralLargeSides : public ::testing::TestWithParam<std::tuple<std::size_t, double, int>> {};

TEST_P(GeneralLargeSides, ValidAndAboveLowerBound) {
  const auto [side, weight, walk] = GetParam();
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    const Board b = walk ? walk_from_goal(side, seed, walk) : random_solvable_board(side, seed);
    SearchOptions o;
    o.weight = weight;
    o.heuristic = Heuristic::linear_conflict;
    const SearchResult r = search(b, o);
    ASSERT_TRUE(solves(b, r.moves)) << "seed " << seed;
    EXPECT_LE(r.lower_bound, r.moves.size());
    EXPECT_LE(double(r.moves.size()), weight * r.lower_bound) << "seed " << seed;
    EXPECT_EQ(r.heuristic, Heuristic::linear_conflict);
    EXPECT_EQ(search(b, o).moves, r.moves) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, GeneralLargeSides,
                         ::testing::Values(std::tuple<std::size_t, double, int>{5, 2.0, 0},
                                           std::tuple<std::size_t, double, int>{5, 1.25, 70},
                                           std::tuple<std::size_t, double, int>{5, 3.0, 0},
                                           std::tuple<std::size_t, double, int>{6, 3.0, 0},
                                           std::tuple<std::size_t, double, int>{7, 5.0, 300},
                                           std::tuple<std::size_t, double, int>{8, 1.0, 40},
                                           std::tuple<std::size_t, double, int>{8, 2.0, 80}));

// A 5x5 search over small pattern tables (the code path of the 5x5 set, tables cheap to build).
TEST(GeneralPatterns5x5, WeightedSearchOverSmallTables) {
  const large::PatternSet set = small_pattern_set(5, 3);
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    const Board b = random_solvable_board(5, seed);
    const SearchResult r = large::search(b, Heuristic::pdb_5x5, 2.0, StopControl(), &set);
    ASSERT_TRUE(solves(b, r.moves));
    EXPECT_LE(r.lower_bound, r.moves.size());
    EXPECT_EQ(r.heuristic, Heuristic::pdb_5x5);
  }
}

// The 5x5 splits: every tile in exactly one pattern, and the transposed board splits differently
// (else the transposed lookup would repeat the plain one).
class GeneralPartition5x5 : public ::testing::TestWithParam<large::SetSize> {};

TEST_P(GeneralPartition5x5, CoversTilesAndDiffersWhenTransposed) {
  const auto parts = large::pattern_partition(5, GetParam());
  const large::Geometry& geo = large::geometry(5);
  std::map<int, int> seen;
  for (const auto& p : parts) {
    for (std::uint8_t t : p) ++seen[t];
  }
  ASSERT_EQ(seen.size(), 24u);
  for (const auto& [tile, count] : seen) {
    EXPECT_TRUE(tile >= 1 && tile <= 24 && count == 1) << "tile " << tile;
  }
  for (const auto& p : parts) {
    std::vector<std::uint8_t> mirrored;
    for (std::uint8_t t : p) mirrored.push_back(geo.mirror_tile[t]);
    std::sort(mirrored.begin(), mirrored.end());
    for (auto q : parts) {
      std::sort(q.begin(), q.end());
      EXPECT_NE(q, mirrored);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, GeneralPartition5x5,
                         ::testing::Values(large::SetSize::small, large::SetSize::large));

// Placement ranks: a bijection onto 0 .. n!/(n-k)! - 1.
TEST(GeneralPlacements, RankAndUnrankAreInverse) {
  for (auto [cells, k] : {std::pair<unsigned, unsigned>{9, 3}, {25, 2}, {64, 1}, {16, 4}}) {
    const std::uint64_t count = large::placement_count(cells, k);
    std::vector<bool> hit(count, false);
    std::uint8_t p[large::kMaxPatternTiles];
    for (std::uint64_t r = 0; r < count; ++r) {
      large::placement_unrank(r, k, cells, p);
      std::uint64_t used = 0;
      for (unsigned i = 0; i < k; ++i) {
        ASSERT_LT(p[i], cells);
        ASSERT_FALSE(used & (std::uint64_t{1} << p[i]));
        used |= std::uint64_t{1} << p[i];
      }
      ASSERT_EQ(large::placement_rank(p, k, cells), r);
    }
  }
}

// Pattern tables against a plain search of their abstraction: the pattern tiles and the blank
// on the board, every move of the blank possible, the moves of a pattern tile costing 1 and the
// others 0; an entry is the least cost over the blank's cells.
class GeneralPatternTable
    : public ::testing::TestWithParam<std::tuple<std::size_t, std::vector<int>>> {};

TEST_P(GeneralPatternTable, MatchesZeroOneSearchOfTheAbstraction) {
  const auto& [side, tile_list] = GetParam();
  const unsigned cells = static_cast<unsigned>(side * side);
  const unsigned k = static_cast<unsigned>(tile_list.size());
  std::vector<std::uint8_t> tiles(tile_list.begin(), tile_list.end());
  const std::vector<std::uint8_t> table = large::build_pattern_table(side, tiles, {});
  ASSERT_EQ(table.size(), large::placement_count(cells, k));

  // State: the cells of the pattern tiles, then the blank's, 6 bits each.
  auto cell_of = [](std::uint64_t s, unsigned i) { return unsigned(s >> (6 * i)) & 63u; };
  auto with = [](std::uint64_t s, unsigned i, unsigned cell) {
    return (s & ~(std::uint64_t{63} << (6 * i))) | (std::uint64_t{cell} << (6 * i));
  };
  std::uint64_t start = 0;
  for (unsigned i = 0; i < k; ++i) start = with(start, i, tiles[i] - 1u);
  start = with(start, k, cells - 1);
  std::unordered_map<std::uint64_t, unsigned> cost{{start, 0}};
  std::deque<std::uint64_t> queue{start};
  while (!queue.empty()) {
    const std::uint64_t s = queue.front();
    queue.pop_front();
    const unsigned c = cost[s];
    const int blank = static_cast<int>(cell_of(s, k));
    const int r = blank / static_cast<int>(side), col = blank % static_cast<int>(side);
    const int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
    for (int d = 0; d < 4; ++d) {
      const int nr = r + dr[d], nc = col + dc[d];
      if (nr < 0 || nc < 0 || nr >= int(side) || nc >= int(side)) continue;
      const unsigned to = static_cast<unsigned>(nr * int(side) + nc);
      std::uint64_t next = with(s, k, to);
      unsigned step = 0;
      for (unsigned i = 0; i < k; ++i) {
        if (cell_of(s, i) == to) {
          next = with(next, i, static_cast<unsigned>(blank));
          step = 1;
        }
      }
      auto [it, fresh] = cost.emplace(next, c + step);
      if (!fresh && it->second <= c + step) continue;
      it->second = c + step;
      if (step == 0) {
        queue.push_front(next);
      } else {
        queue.push_back(next);
      }
    }
  }
  std::vector<unsigned> best(table.size(), ~0u);
  for (const auto& [s, c] : cost) {
    std::uint8_t p[large::kMaxPatternTiles];
    for (unsigned i = 0; i < k; ++i) p[i] = static_cast<std::uint8_t>(cell_of(s, i));
    const std::uint64_t r = large::placement_rank(p, k, cells);
    best[r] = std::min(best[r], c);
  }
  for (std::uint64_t r = 0; r < table.size(); ++r) ASSERT_EQ(table[r], best[r]) << "rank " << r;
}

INSTANTIATE_TEST_SUITE_P(Patterns, GeneralPatternTable,
                         ::testing::Values(std::tuple<std::size_t, std::vector<int>>{3, {1, 8}},
                                           std::tuple<std::size_t, std::vector<int>>{3, {2, 4, 6}},
                                           std::tuple<std::size_t, std::vector<int>>{4, {1, 2, 5}},
                                           std::tuple<std::size_t, std::vector<int>>{5, {7, 19}},
                                           std::tuple<std::size_t, std::vector<int>>{5, {24, 13}}));

// A hard 5x5 board searched optimally: the time limit and the cancel flag end it promptly (in
// CPU time, which a loaded machine does not stretch).
TEST(GeneralStopping, TimeLimitAndCancelEndAnOptimalSearch) {
  const Board b = random_solvable_board(5, 7);
  SearchOptions o;
  o.heuristic = Heuristic::linear_conflict;
  o.time_limit = 0.2;
  double t0 = korvane::testing::cpu_seconds();
  try {
    search(b, o);
    FAIL() << "the search finished";
  } catch (const Stopped& e) {
    EXPECT_EQ(e.why, Stopped::Why::time_limit);
  }
  EXPECT_LT(korvane::testing::cpu_seconds() - t0, 2.0);

  std::atomic<bool> cancel{false};
  o.time_limit = 0;
  o.cancel = &cancel;
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel = true;
  });
  t0 = korvane::testing::cpu_seconds();
  try {
    search(b, o);
    FAIL() << "the search finished";
  } catch (const Stopped& e) {
    EXPECT_EQ(e.why, Stopped::Why::cancelled);
  }
  setter.join();
  EXPECT_LT(korvane::testing::cpu_seconds() - t0, 2.0);
}

// A table build stops on the cancel flag and leaves no set behind.
TEST(GeneralStopping, CancelledBuildThrows) {
  std::atomic<bool> cancel{true};
  large::BuildControl control;
  control.stop = StopControl(&cancel, 0);
  const std::vector<std::uint8_t> tiles{1, 2, 3};
  EXPECT_THROW(large::build_pattern_table(5, tiles, control), Stopped);
  // Through the store, from a directory without its file: the build stops and leaves no set.
  const std::string empty =
      ::testing::TempDir() + "korvane-no-tables-" + std::to_string(::getpid());
  std::string why;
  EXPECT_THROW(tables::find(large::table_spec(5, large::SetSize::small), empty, control.stop, why),
               Stopped);
  EXPECT_FALSE(tables_ready(Heuristic::pdb_5x5));
}

TEST(GeneralRefusals, SidesHeuristicsWeightsAndBoards) {
  SearchOptions o;
  EXPECT_THROW(search(goal_board(9), o), Unsupported);
  o.heuristic = Heuristic::pdb_663;
  EXPECT_THROW(search(goal_board(5), o), Unsupported);
  o.heuristic = Heuristic::pdb_5x5;
  EXPECT_THROW(search(goal_board(6), o), Unsupported);
  o.heuristic = Heuristic::linear_conflict;
  for (double w : {0.5, 0.0, -1.0, std::nan("")}) {
    o.weight = w;
    EXPECT_THROW(search(goal_board(5), o), std::invalid_argument) << w;
  }
  o.weight = 1;
  Board swapped = goal_board(5);
  std::swap(swapped.cells[0], swapped.cells[1]);
  EXPECT_THROW(search(swapped, o), std::invalid_argument);
  EXPECT_EQ(search(goal_board(5), o).moves, "");
  EXPECT_EQ(search(goal_board(1), o).moves, "");
}

// Several searches at once give what each gives alone.
TEST(GeneralThreads, ConcurrentSearchesAgree) {
  std::vector<Board> boards;
  std::vector<std::string> alone;
  SearchOptions o;
  o.weight = 2.0;
  o.heuristic = Heuristic::linear_conflict;
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    boards.push_back(random_solvable_board(5, 100 + seed));
    alone.push_back(search(boards.back(), o).moves);
  }
  std::vector<std::string> together(boards.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    threads.emplace_back([&, i] { together[i] = search(boards[i], o).moves; });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(together, alone);
}

}  // namespace
}  // namespace korvane::solver
