// The 2x2, 2x3, 3x2 and 3x3 distance tables against the tests' own breadth-first search of every
// position (tests/common/puzzle.h), and the walk that reads solutions off them.
#include "src/solver/small/distance_table.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <vector>

#include "src/solver/small/packed_board.h"
#include "tests/common/puzzle.h"

namespace korvane::solver::small {
namespace {

namespace puzzle = korvane::testing;

// The parameter of both tests below. Rows and cols may differ; only shapes where they match also
// go through the functions that take a Board.
struct Shape {
  std::size_t rows, cols;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of Shape.
void PrintTo(const Shape& s, std::ostream* os) {
  *os << s.rows << "x" << s.cols;
}

// The cells of a key of puzzle::bfs_distances (4 bits a cell, the first cell highest).
std::vector<std::uint32_t> unpack(std::size_t cells, std::uint64_t key) {
  std::vector<std::uint32_t> out(cells);
  // Peels the key from its low end, so the last cell comes out first: 0x1230 gives {1, 2, 3, 0}.
  for (std::size_t i = cells; i-- > 0;) {
    out[i] = static_cast<std::uint32_t>(key & 15);
    key >>= 4;
  }
  return out;
}

// Packs in the opposite order to the key, with the first cell lowest: {1, 2, 3, 0} gives 0x0321.
// Values must stay below 16 or they spill into the next cell.
std::uint64_t word_of(const std::vector<std::uint32_t>& cells) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) word |= std::uint64_t{cells[i]} << (4 * i);
  return word;
}

class DistanceTable : public ::testing::TestWithParam<Shape> {};

TEST_P(DistanceTable, MatchesAnIndependentSearchOfEveryPosition) {
  const auto [rows, cols] = GetParam();
  const auto& expected = puzzle::bfs_distances(rows, cols);
  const auto table = distance_table(rows, cols);
  // Equal sizes, with the range and no-repeat checks below, make the index one-to-one onto the
  // table: no entry goes untested.
  ASSERT_EQ(table.size(), expected.size());
  std::map<unsigned, std::size_t> want, got;
  std::vector<bool> hit(table.size(), false);
  for (const auto& [key, d] : expected) {
    ++want[static_cast<unsigned>(d)];
    const std::uint32_t index =
        cells_index(static_cast<unsigned>(rows * cols), word_of(unpack(rows * cols, key)));
    // Must stop the test here, as the vector accesses below do not check their bounds.
    ASSERT_LT(index, table.size());
    EXPECT_FALSE(hit[index]) << "two positions share index " << index;
    hit[index] = true;
    ASSERT_EQ(table[index], d) << "index " << index;
  }
  for (const std::uint8_t d : table) ++got[d];
  EXPECT_EQ(got, want);
}

TEST_P(DistanceTable, WalksDownhillToTheGoalInTheTablesLength) {
  const auto [rows, cols] = GetParam();
  std::size_t checked = 0;
  for (const auto& [key, d] : puzzle::bfs_distances(rows, cols)) {
    // The counter advances for every position because it is tested first. 3x3 takes the 1st, 98th,
    // 195th and so on; smaller shapes take all.
    if (checked++ % 97 != 0 && rows * cols == 9) continue;  // a spread sample of 3x3 positions
    const std::vector<std::uint32_t> cells = unpack(rows * cols, key);
    const std::string moves = table_moves(rows, cols, cells);
    EXPECT_EQ(static_cast<int>(moves.size()), d);
    EXPECT_TRUE(puzzle::solves(cells, rows, cols, moves));
    if (rows != cols) continue;
    // The square boards' own functions.
    const Board start{rows, cols, cells};
    EXPECT_EQ(table_solution(start), moves);
    EXPECT_EQ(static_cast<int>(table_distance(start)), d);
    // Both routes to an index, from the packed board and from the plain word, must meet at the
    // same entry.
    EXPECT_EQ(distance_index(rows, pack(start)),
              cells_index(static_cast<unsigned>(rows * cols), word_of(cells)));
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, DistanceTable,
                         ::testing::Values(Shape{2, 2}, Shape{2, 3}, Shape{3, 2}, Shape{3, 3}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           return std::to_string(info.param.rows) + "x" +
                                  std::to_string(info.param.cols);
                         });

}  // namespace
}  // namespace korvane::solver::small
