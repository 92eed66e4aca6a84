// The 4x4 pattern tables from the builder against a plain breadth-first search of their abstract
// space written here, their entries' layout, and the placement ranks they are indexed by.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "src/solver/small/pattern_builder.h"
#include "src/solver/small/pattern_entry.h"
#include "src/solver/small/placement.h"
#include "tests/common/puzzle.h"

namespace korvane::solver::small {
namespace {

// A placement's least cost and the blank's cells where it is that cost.
struct Plain {
  unsigned cost = ~0u;
  std::uint32_t least = 0;
  unsigned at[16] = {};  // the cost of each state of the placement, by the blank's cell
};

// States: the cells of the pattern tiles and the blank's cell. The blank swapping with a
// non-pattern cell costs 0, with a pattern tile 1 (0-1 BFS from the goal state, the blank on
// the last cell).
std::vector<Plain> plain_table(const std::vector<std::uint8_t>& tiles) {
  const unsigned k = static_cast<unsigned>(tiles.size());
  const std::uint64_t placements = placement_count(k);
  std::vector<unsigned> cost(placements * 16, ~0u);
  std::deque<std::pair<std::uint64_t, unsigned>> queue;  // (placement, blank)
  std::vector<std::uint8_t> goal(k);
  for (unsigned i = 0; i < k; ++i) goal[i] = static_cast<std::uint8_t>(tiles[i] - 1);
  const std::uint64_t start = placement_rank(goal.data(), k);
  cost[start * 16 + 15] = 0;
  queue.emplace_back(start, 15);
  while (!queue.empty()) {
    const auto [p, blank] = queue.front();
    queue.pop_front();
    const unsigned c0 = cost[p * 16 + blank];
    std::uint8_t cells[8];
    placement_unrank(p, k, cells);
    const int r = static_cast<int>(blank / 4), c = static_cast<int>(blank % 4);
    const int dr[4] = {-1, 1, 0, 0}, dc[4] = {0, 0, -1, 1};
    for (int d = 0; d < 4; ++d) {
      const int nr = r + dr[d], nc = c + dc[d];
      if (nr < 0 || nr > 3 || nc < 0 || nc > 3) continue;
      const unsigned to = static_cast<unsigned>(nr * 4 + nc);
      std::uint8_t next[8];
      std::copy(cells, cells + k, next);
      unsigned step = 0;
      for (unsigned i = 0; i < k; ++i) {
        if (next[i] == to) {
          next[i] = static_cast<std::uint8_t>(blank);
          step = 1;
        }
      }
      const std::uint64_t q = placement_rank(next, k);
      if (c0 + step >= cost[q * 16 + to]) continue;
      cost[q * 16 + to] = c0 + step;
      if (step == 0) {
        queue.emplace_front(q, to);
      } else {
        queue.emplace_back(q, to);
      }
    }
  }
  std::vector<Plain> table(placements);
  for (std::uint64_t p = 0; p < placements; ++p) {
    for (unsigned b = 0; b < 16; ++b) {
      table[p].at[b] = cost[p * 16 + b];
      table[p].cost = std::min(table[p].cost, cost[p * 16 + b]);
    }
    for (unsigned b = 0; b < 16; ++b) {
      if (cost[p * 16 + b] == table[p].cost) table[p].least |= 1u << b;
    }
  }
  return table;
}

struct Pattern {
  std::vector<std::uint8_t> tiles;
  unsigned threads;
};

class PatternTable : public ::testing::TestWithParam<Pattern> {};

// Every entry decoded (its layout's width, the tiles' Manhattan distance, the blank's cell on
// each free cell) gives the placement's least cost, 2 more where the blank's region is not one
// of least cost, and never more than the plain search's cost of that state.
TEST_P(PatternTable, MatchesAPlainSearchOfItsAbstraction) {
  const Pattern& pattern = GetParam();
  BuildControl control;
  control.threads = pattern.threads;
  const auto built = build_pattern_table(pattern.tiles, control);
  const auto expected = plain_table(pattern.tiles);
  const unsigned k = static_cast<unsigned>(pattern.tiles.size());
  const EntryLayout layout(entry_width(k), k);
  ASSERT_EQ(built.size(), table_bytes(expected.size(), layout.width));
  for (std::uint64_t p = 0; p < expected.size(); ++p) {
    std::uint8_t cells[8];
    placement_unrank(p, k, cells);
    unsigned md = 0;
    std::uint32_t occupied = 0;
    for (unsigned i = 0; i < k; ++i) {
      const unsigned goal = pattern.tiles[i] - 1u;
      md += (cells[i] / 4 > goal / 4 ? cells[i] / 4 - goal / 4 : goal / 4 - cells[i] / 4) +
            (cells[i] % 4 > goal % 4 ? cells[i] % 4 - goal % 4 : goal % 4 - cells[i] % 4);
      occupied |= 1u << cells[i];
    }
    const std::uint32_t entry = load_entry(built.data(), p, layout.width);
    for (unsigned blank = 0; blank < 16; ++blank) {
      if (occupied & (1u << blank)) continue;
      const bool least = (expected[p].least >> blank) & 1u;
      const unsigned cost = entry_cost(entry, layout, md, blank, occupied);
      ASSERT_EQ(cost, expected[p].cost + (least ? 0 : 2))
          << "placement " << p << ", blank on " << blank;
      ASSERT_LE(cost, expected[p].at[blank]) << "placement " << p << ", blank on " << blank;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SmallPatterns, PatternTable,
                         ::testing::Values(Pattern{{15}, 1}, Pattern{{1, 2}, 1},
                                           Pattern{{6, 11}, 3}, Pattern{{1, 5, 6}, 1},
                                           Pattern{{14, 15, 12}, 4}, Pattern{{2, 3, 4, 8}, 2}));

// Entries of both widths read back as written, the 12-bit ones packed two in three bytes.
TEST(PatternTable, EntriesRoundTripThroughTheirLayout) {
  korvane::testing::TestRandom rng(11);
  for (const unsigned width : {12u, 16u}) {
    const std::uint64_t n = 1000;
    std::vector<std::uint32_t> values(n);
    for (auto& v : values) v = rng.below(1u << width);
    values[0] = (1u << width) - 1;
    values[n - 1] = (1u << width) - 1;
    std::vector<std::uint8_t> table(table_bytes(n, width), 0xA5);
    for (std::uint64_t i = 0; i < n; i += 2)
      store_pair(table.data(), i, width, values[i], values[i + 1]);
    for (std::uint64_t i = 0; i < n; ++i) {
      ASSERT_EQ(load_entry(table.data(), i, width), values[i])
          << "width " << width << " entry " << i;
    }
  }
  EXPECT_EQ(entry_width(8), 12u);
  EXPECT_EQ(entry_width(7), 12u);
  EXPECT_EQ(entry_width(6), 16u);
}

TEST(PatternTable, PlacementsRoundTripThroughTheirIndex) {
  korvane::testing::TestRandom rng(7);
  for (unsigned k = 1; k <= 8; ++k) {
    const std::uint64_t n = placement_count(k);
    for (int trial = 0; trial < 2000; ++trial) {
      const std::uint64_t index = trial == 0   ? 0
                                  : trial == 1 ? n - 1
                                               : rng.below(static_cast<std::uint32_t>(n));
      std::uint8_t cells[8];
      placement_unrank(index, k, cells);
      std::uint32_t used = 0;
      for (unsigned i = 0; i < k; ++i) {
        ASSERT_LT(cells[i], 16);
        ASSERT_FALSE(used & (1u << cells[i]));
        used |= 1u << cells[i];
      }
      ASSERT_EQ(placement_rank(cells, k), index) << "k " << k;
    }
  }
  EXPECT_EQ(placement_count(8), 518918400u);
}

TEST(PatternTable, RefusesBadPatterns) {
  const BuildControl control;
  const std::vector<std::vector<std::uint8_t>> bad = {
      {}, {0}, {16}, {3, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
  for (const auto& tiles : bad) {
    EXPECT_THROW(build_pattern_table(tiles, control), std::invalid_argument);
  }
}

}  // namespace
}  // namespace korvane::solver::small
