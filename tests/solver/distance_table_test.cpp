// The 2x2 and 3x3 distance tables against a breadth-first search of the whole space written
// here over plain boards, and the walk that reads solutions off them.
#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <unordered_map>
#include <vector>

#include "src/solver/small/distance_table.h"
#include "src/solver/small/packed_board.h"
#include "tests/solver/search_test_support.h"

namespace korvane::solver::small {
namespace {

// Rebuilds every reachable position's distance with a plain breadth-first search and holds the
// precomputed table to it. Positions are identified by their packed key, which serves both as the
// map key of the search and as the input of distance_index. One test compares the whole table
// entry by entry; the other replays the move strings of table_solution on a sample of positions.
std::uint64_t key_of(const Board& b) {
  return pack(b);
}

// Every position's distance from the goal, by plain BFS over boards.
std::unordered_map<std::uint64_t, unsigned> all_distances(std::size_t side) {
  std::unordered_map<std::uint64_t, unsigned> dist;
  std::queue<Board> queue;
  const Board goal = testing::goal_board(side);
  dist[key_of(goal)] = 0;
  queue.push(goal);
  while (!queue.empty()) {
    const Board b = queue.front();
    queue.pop();
    const unsigned d = dist[key_of(b)];
    for (const char m : {'U', 'D', 'L', 'R'}) {
      Board next = b;
      if (!testing::apply_moves(next, std::string(1, m))) continue;
      // emplace inserts only unseen keys, so a position is queued once and keeps its first
      // distance. The queue is first in, first out, so that distance is the shortest.
      if (dist.emplace(key_of(next), d + 1).second) queue.push(next);
    }
  }
  return dist;
}

Board unpack(std::size_t side, std::uint64_t key) {
  Board b;
  b.side = side;
  for (std::size_t i = 0; i < side * side; ++i) b.cells.push_back(cell_value(key, i));
  return b;
}

// The leading :: reaches GoogleTest; plain testing in this namespace finds the project's helpers,
// such as goal_board.
class DistanceTable : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DistanceTable, MatchesAnIndependentSearchOfEveryPosition) {
  const std::size_t side = GetParam();
  const auto expected = all_distances(side);
  const auto table = distance_table(side);
  ASSERT_EQ(table.size(), expected.size());
  std::map<unsigned, std::size_t> want, got;
  std::vector<bool> hit(table.size(), false);
  for (const auto& [key, d] : expected) {
    ++want[d];
    const std::uint32_t index = distance_index(side, key);
    ASSERT_LT(index, table.size());
    // Together with the equal sizes and the range check, distinct indices prove a one-to-one
    // mapping that leaves no table entry unused.
    EXPECT_FALSE(hit[index]) << "two positions share index " << index;
    hit[index] = true;
    ASSERT_EQ(table[index], d) << "index " << index;
  }
  for (const std::uint8_t d : table) ++got[d];
  EXPECT_EQ(got, want);
}

TEST_P(DistanceTable, WalksDownhillToTheGoalInTheTablesLength) {
  const std::size_t side = GetParam();
  const auto expected = all_distances(side);
  std::size_t checked = 0;
  for (const auto& [key, d] : expected) {
    // Of the 181440 positions of side 3 this keeps 1871, the first included.
    if (checked++ % 97 != 0) continue;  // a spread sample of positions
    const Board start = unpack(side, key);
    const std::string moves = table_solution(start);
    // Equal length makes the solution a shortest one, provided the replay below reaches the goal.
    EXPECT_EQ(moves.size(), d);
    EXPECT_EQ(table_distance(start), d);
    Board b = start;
    ASSERT_TRUE(testing::apply_moves(b, moves));
    EXPECT_TRUE(testing::is_goal(b));
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, DistanceTable, ::testing::Values(2, 3));

}  // namespace
}  // namespace korvane::solver::small
