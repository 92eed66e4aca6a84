// Creation of a game: layout, scramble, start time, accessors and the refused sizes.
#include "src/engine/game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "src/engine/clock.h"
#include "src/engine/moves.h"
#include "tests/engine/test_support.h"

namespace korvane::engine {
namespace {

using testing::fault_text;

TEST(NewGame, GoalIsTheSolvedLayout) {
  PuzzleCore game = new_game(3);
  // Tiles count up from 1 row by row, and the blank, stored as 0, takes the last cell.
  EXPECT_EQ(game.goal, (Grid{{1, 2, 3}, {4, 5, 6}, {7, 8, 0}}));
  EXPECT_EQ(get_mode(game), 3u);
}

class NewGameOfSide : public ::testing::TestWithParam<std::uint64_t> {};

// The scramble: exactly 1000 logged letters from U, D, L, R; a board holding the goal's
// numbers; and replaying the log on the goal gives the board.
TEST_P(NewGameOfSide, ScrambleIsAThousandLoggedMovesOfTheGoal) {
  const std::uint64_t mode = GetParam();
  PuzzleCore game = new_game(mode);
  EXPECT_EQ(get_mode(game), mode);
  const std::string cmds = get_cmds_str(game);
  ASSERT_EQ(cmds.size(), 1000u);
  EXPECT_EQ(cmds.find_first_not_of("UDLR"), std::string::npos);

  // Collects the cells and sorts them, so that equality with 0, 1, 2 and so on proves each number
  // occurs exactly once; for side 3 that is 0 to 8.
  std::vector<Cell> cells;
  ASSERT_EQ(game.board.size(), mode);
  for (const Row& row : game.board) {
    ASSERT_EQ(row.size(), mode);
    cells.insert(cells.end(), row.begin(), row.end());
  }
  std::sort(cells.begin(), cells.end());
  std::vector<Cell> expected(mode * mode);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(cells, expected);

  // Starts from the goal with an empty log. Refused letters are logged as well, so replaying them
  // changes nothing on the board but still rebuilds the log letter for letter.
  PuzzleCore replay = game;
  replay.board = replay.goal;
  replay.cmds.clear();
  for (char letter : cmds) move_tile(replay, static_cast<char32_t>(letter));
  EXPECT_EQ(replay.board, game.board);
  EXPECT_EQ(replay.cmds, cmds);
}

// Side 1 has no legal move, so it covers a scramble made only of refused letters.
INSTANTIATE_TEST_SUITE_P(Sides, NewGameOfSide, ::testing::Values(1, 2, 3, 4, 7, 16));

TEST(NewGame, SideOneIsAlwaysSolved) {
  PuzzleCore game = new_game(1);
  EXPECT_EQ(get_puzzle(game), (Grid{{0}}));
  EXPECT_EQ(game.goal, (Grid{{0}}));
  EXPECT_EQ(get_cmds_str(game).size(), 1000u);
}

TEST(NewGame, StampsTheWallClock) {
  // The two readings bracket the creation; equality is allowed because all three may fall in the
  // same millisecond.
  const Millis before = unix_millis();
  PuzzleCore game = new_game(4);
  const Millis after = unix_millis();
  EXPECT_LE(before, game.start_ms);
  EXPECT_LE(game.start_ms, after);
}

TEST(NewGame, ScramblesDifferFromGameToGame) {
  // 1000 uniform draws from four letters: two equal logs mean a broken generator.
  EXPECT_NE(new_game(4).cmds, new_game(4).cmds);
}

struct RefusedSide {
  std::uint64_t mode;
  const char* message;
};
void PrintTo(const RefusedSide& side, std::ostream* os) {
  *os << "mode " << side.mode;
}

class NewGameFault : public ::testing::TestWithParam<RefusedSide> {};

TEST_P(NewGameFault, HasItsMessage) {
  // The lambda needs no capture because GetParam is a static member.
  EXPECT_EQ(fault_text([] { new_game(GetParam().mode); }), GetParam().message);
}

// For side 0 the reported index is 0 - 1 wrapped to 64 bits. Side 2^61 is the neighbour of 2^61 -
// 1, which NewGameTooLarge expects to end in std::bad_alloc instead.
INSTANTIATE_TEST_SUITE_P(
    Sides, NewGameFault,
    ::testing::Values(
        RefusedSide{0, "index out of bounds: the len is 0 but the index is 18446744073709551615"},
        RefusedSide{std::uint64_t{1} << 61, "capacity overflow"},
        RefusedSide{std::numeric_limits<std::uint64_t>::max(), "capacity overflow"}));

// Sides whose two grids exceed physical memory fail at once, before any allocation.
class NewGameTooLarge : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(NewGameTooLarge, ThrowsBadAlloc) {
  EXPECT_THROW(new_game(GetParam()), std::bad_alloc);
}

// Side 1,000,000 already means 10^12 cells per grid. For side 2^32 the cell count is 2^64, which
// wraps to 0 in 64 bits, so a plain multiplication would make it look tiny.
INSTANTIATE_TEST_SUITE_P(Sides, NewGameTooLarge,
                         ::testing::Values(1'000'000, std::uint64_t{1} << 32,
                                           (std::uint64_t{1} << 61) - 1));

TEST(GetPuzzle, ReturnsAnIndependentCopy) {
  PuzzleCore game = testing::solved_game(3);
  Grid copy = get_puzzle(game);
  // Checks one direction: writing to the copy must not reach the game. The second half checks the
  // other, that a move in the game leaves an earlier copy alone.
  copy[0][0] = 42;
  EXPECT_EQ(get_puzzle(game), game.goal);

  Grid before = get_puzzle(game);
  // Fatal if refused, since an unchanged board would make the last comparison meaningless.
  ASSERT_TRUE(move_tile(game, U'U'));
  EXPECT_EQ(before, game.goal);
  EXPECT_NE(get_puzzle(game), before);
}

TEST(GetCmdsStr, ReturnsTheLog) {
  PuzzleCore game = testing::solved_game(2);
  move_tile(game, U'U');
  move_tile(game, U'x');
  // The "x" moves nothing but is logged all the same.
  EXPECT_EQ(get_cmds_str(game), "Ux");
}

}  // namespace
}  // namespace korvane::engine
