// The large search's pattern tables: the 5x5 and rectangles' partitions and the sets' names, the
// placement ranks, the builder against a plain search of the abstraction its tables are distances
// in (squares and rectangles), and a build stopped by its flag.
#include "src/solver/large/pattern_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "src/common/shape.h"
#include "src/solver/large/board.h"
#include "src/solver/large/pattern_set.h"
#include "src/solver/large/placement.h"
#include "src/solver/stop_control.h"

namespace korvane::solver::large {
namespace {

// The 5x5 splits: every tile in exactly one pattern, and the transposed board splits differently
// (else the transposed lookup would repeat the plain one).
class GeneralPartition5x5 : public ::testing::TestWithParam<SetSize> {};

TEST_P(GeneralPartition5x5, CoversTilesAndDiffersWhenTransposed) {
  const auto parts = pattern_partition({5, 5}, GetParam());
  const Geometry& geo = geometry(5);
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
                         ::testing::Values(SetSize::small, SetSize::large));

// The rectangles' sets: every tile in exactly one pattern of each partition (two from 14 cells
// on), each table within 2^23 entries, the split and the names the store files them by; a large
// set asked for is the small one.
TEST(GeneralPartitionRectangles, CoverTilesWithinTheirSizeAndNamed) {
  const struct {
    common::Shape shape;
    const char* name;
  } cases[] = {{{2, 5}, "2x5 pdb 36"},         {{5, 2}, "5x2 pdb 36"},
               {{2, 6}, "2x6 pdb 56"},         {{2, 8}, "2x8 pdb 366+663"},
               {{8, 2}, "8x2 pdb 366+663"},    {{3, 4}, "3x4 pdb 56"},
               {{4, 3}, "4x3 pdb 56"},         {{5, 3}, "5x3 pdb 266+563"},
               {{4, 5}, "4x5 pdb 4555+15553"}, {{5, 5}, "5x5 pdb_5x5 55554"}};
  for (const auto& c : cases) {
    const unsigned cells = static_cast<unsigned>(c.shape.cells());
    ASSERT_TRUE(has_pattern_set(c.shape)) << c.name;
    std::vector<int> seen(cells, 0);
    const auto parts = pattern_partition(c.shape, SetSize::small);
    const std::size_t at = first_split_patterns(c.shape, SetSize::small);
    const int splits = !c.shape.square() && cells >= 14 ? 2 : 1;
    EXPECT_EQ(at < parts.size(), splits == 2) << c.name;
    for (std::size_t i = 0; i < at; ++i) {
      for (std::uint8_t t : parts[i]) seen.at(t) += 10;  // the first partition counts tens
    }
    for (const auto& p : parts) {
      if (!c.shape.square()) {
        EXPECT_LE(placement_count(cells, unsigned(p.size())), 1u << 23);
      }
      for (std::uint8_t t : p) ++seen.at(t);
    }
    // Once in the first partition (11) and, with two, once in the second (12).
    for (unsigned t = 1; t < cells; ++t) EXPECT_EQ(seen[t], 10 + splits) << c.name << " tile " << t;
    const tables::SetSpec& spec = table_spec(c.shape, SetSize::small);
    EXPECT_EQ(std::to_string(c.shape.rows) + "x" + std::to_string(c.shape.cols) + " " + spec.name(),
              c.name);
    EXPECT_EQ(spec.entries, pattern_set_entries(c.shape, SetSize::small));
    if (!c.shape.square()) {
      EXPECT_EQ(&table_spec(c.shape, SetSize::large), &spec) << c.name;
    }
  }
  for (const common::Shape none :
       {common::Shape{4, 4}, {6, 6}, {1, 8}, {3, 9}, {2, 2}, {2, 3}, {4, 2}, {2, 9}}) {
    EXPECT_FALSE(has_pattern_set(none)) << none.rows << "x" << none.cols;
    EXPECT_THROW(table_spec(none, SetSize::small), std::invalid_argument);
  }
}

// Placement ranks: a bijection onto 0 .. n!/(n-k)! - 1.
TEST(GeneralPlacements, RankAndUnrankAreInverse) {
  for (auto [cells, k] : {std::pair<unsigned, unsigned>{9, 3}, {25, 2}, {64, 1}, {16, 4}}) {
    const std::uint64_t count = placement_count(cells, k);
    std::vector<bool> hit(count, false);
    std::uint8_t p[kMaxPatternTiles];
    for (std::uint64_t r = 0; r < count; ++r) {
      placement_unrank(r, k, cells, p);
      std::uint64_t used = 0;
      for (unsigned i = 0; i < k; ++i) {
        ASSERT_LT(p[i], cells);
        ASSERT_FALSE(used & (std::uint64_t{1} << p[i]));
        used |= std::uint64_t{1} << p[i];
      }
      ASSERT_EQ(placement_rank(p, k, cells), r);
    }
  }
}

// Pattern tables against a plain search of their abstraction: the pattern tiles and the blank
// on the board, every move of the blank possible, the moves of a pattern tile costing 1 and the
// others 0; an entry is the least cost over the blank's cells.
class GeneralPatternTable
    : public ::testing::TestWithParam<std::tuple<common::Shape, std::vector<int>>> {};

TEST_P(GeneralPatternTable, MatchesZeroOneSearchOfTheAbstraction) {
  const auto& [shape, tile_list] = GetParam();
  const unsigned cells = static_cast<unsigned>(shape.cells());
  const int rows = static_cast<int>(shape.rows), cols = static_cast<int>(shape.cols);
  const unsigned k = static_cast<unsigned>(tile_list.size());
  std::vector<std::uint8_t> tiles(tile_list.begin(), tile_list.end());
  const std::vector<std::uint8_t> table = build_pattern_table(shape, tiles, {});
  ASSERT_EQ(table.size(), placement_count(cells, k));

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
    const int r = blank / cols, col = blank % cols;
    const int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
    for (int d = 0; d < 4; ++d) {
      const int nr = r + dr[d], nc = col + dc[d];
      if (nr < 0 || nc < 0 || nr >= rows || nc >= cols) continue;
      const unsigned to = static_cast<unsigned>(nr * cols + nc);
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
    std::uint8_t p[kMaxPatternTiles];
    for (unsigned i = 0; i < k; ++i) p[i] = static_cast<std::uint8_t>(cell_of(s, i));
    const std::uint64_t r = placement_rank(p, k, cells);
    best[r] = std::min(best[r], c);
  }
  // Placements the goal cannot reach (on a single line: tiles out of their order) hold 255.
  for (std::uint64_t r = 0; r < table.size(); ++r) {
    ASSERT_EQ(table[r], best[r] == ~0u ? 255u : best[r]) << "rank " << r;
  }
}

using PatternCase = std::tuple<common::Shape, std::vector<int>>;
std::string case_name(const ::testing::TestParamInfo<PatternCase>& info) {
  const auto& [shape, tiles] = info.param;
  std::string name = std::to_string(shape.rows);
  name += 'x';
  name += std::to_string(shape.cols);
  for (int t : tiles) {
    name += '_';
    name += std::to_string(t);
  }
  return name;
}
INSTANTIATE_TEST_SUITE_P(
    Patterns, GeneralPatternTable,
    ::testing::Values(PatternCase{{3, 3}, {1, 8}}, PatternCase{{3, 3}, {2, 4, 6}},
                      PatternCase{{4, 4}, {1, 2, 5}}, PatternCase{{5, 5}, {7, 19}},
                      PatternCase{{5, 5}, {24, 13}}, PatternCase{{2, 4}, {1, 2, 5}},
                      PatternCase{{3, 4}, {5, 11, 4}}, PatternCase{{4, 3}, {1, 7, 11}},
                      PatternCase{{2, 8}, {8, 15}}, PatternCase{{1, 6}, {2, 4}}),
    case_name);

// A table build stops on the cancel flag.
TEST(GeneralStopping, CancelledBuildThrows) {
  std::atomic<bool> cancel{true};
  BuildControl control;
  control.stop = StopControl(&cancel, 0);
  const std::vector<std::uint8_t> tiles{1, 2, 3};
  EXPECT_THROW(build_pattern_table({5, 5}, tiles, control), Stopped);
}

}  // namespace
}  // namespace korvane::solver::large
