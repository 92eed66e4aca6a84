// The 2x2 and 3x3 distance tables against the tests' own breadth-first search of every position
// (tests/common/puzzle.h), and the walk that reads solutions off them.
#include "src/solver/small/distance_table.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "src/solver/small/packed_board.h"
#include "tests/common/puzzle.h"

namespace korvane::solver::small {
namespace {

namespace puzzle = korvane::testing;

// The board of a key of puzzle::bfs_distances (4 bits a cell, the first cell highest).
Board unpack(std::size_t side, std::uint64_t key) {
  Board b{side, side, std::vector<std::uint32_t>(side * side)};
  for (std::size_t i = side * side; i-- > 0;) {
    b.cells[i] = static_cast<std::uint32_t>(key & 15);
    key >>= 4;
  }
  return b;
}

class DistanceTable : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DistanceTable, MatchesAnIndependentSearchOfEveryPosition) {
  const std::size_t side = GetParam();
  const auto& expected = puzzle::bfs_distances(side);
  const auto table = distance_table(side);
  ASSERT_EQ(table.size(), expected.size());
  std::map<unsigned, std::size_t> want, got;
  std::vector<bool> hit(table.size(), false);
  for (const auto& [key, d] : expected) {
    ++want[static_cast<unsigned>(d)];
    const std::uint32_t index = distance_index(side, pack(unpack(side, key)));
    ASSERT_LT(index, table.size());
    EXPECT_FALSE(hit[index]) << "two positions share index " << index;
    hit[index] = true;
    ASSERT_EQ(table[index], d) << "index " << index;
  }
  for (const std::uint8_t d : table) ++got[d];
  EXPECT_EQ(got, want);
}

TEST_P(DistanceTable, WalksDownhillToTheGoalInTheTablesLength) {
  const std::size_t side = GetParam();
  std::size_t checked = 0;
  for (const auto& [key, d] : puzzle::bfs_distances(side)) {
    if (checked++ % 97 != 0) continue;  // a spread sample of positions
    const Board start = unpack(side, key);
    const std::string moves = table_solution(start);
    EXPECT_EQ(static_cast<int>(moves.size()), d);
    EXPECT_EQ(static_cast<int>(table_distance(start)), d);
    EXPECT_TRUE(puzzle::solves(start.cells, side, moves));
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, DistanceTable, ::testing::Values(2, 3));

}  // namespace
}  // namespace korvane::solver::small
