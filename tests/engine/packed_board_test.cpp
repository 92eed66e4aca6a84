// The packed small board against the grid rules of move_tile and is_solved.
#include "src/engine/packed_board.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "src/engine/moves.h"
#include "tests/engine/test_support.h"

namespace korvane::engine {
namespace {

using testing::solved_game;

// Every blank position of sides 1 to 4, every letter that matters: the packed move gives the
// board move_tile gives.
TEST(PackedBoard, MovesAsMoveTileDoes) {
  for (std::uint64_t side = 1; side <= 4; ++side) {
    for (std::uint64_t r = 0; r < side; ++r) {
      for (std::uint64_t c = 0; c < side; ++c) {
        for (char32_t ch : {U'U', U'D', U'L', U'R', U'u', U'x', U'\0'}) {
          PuzzleCore game = solved_game(side);
          std::swap(game.board[r][c], game.board[side - 1][side - 1]);
          std::optional<PackedBoard> packed = PackedBoard::pack(game);
          ASSERT_TRUE(packed.has_value());
          const bool moved = packed->move(static_cast<unsigned char>(ch));
          PuzzleCore unpacked = game;
          packed->unpack(unpacked);
          EXPECT_EQ(move_tile(game, ch).has_value(), moved) << side << " " << r << "," << c;
          EXPECT_EQ(unpacked.board, game.board) << side << " " << r << "," << c;
          EXPECT_EQ(packed->solved(), is_solved(game));
        }
      }
    }
  }
}

TEST(PackedBoard, SolvedComparesWithTheGoal) {
  PuzzleCore game = solved_game(4);
  std::optional<PackedBoard> packed = PackedBoard::pack(game);
  ASSERT_TRUE(packed.has_value());
  EXPECT_TRUE(packed->solved());
  EXPECT_TRUE(packed->move('U'));
  EXPECT_FALSE(packed->solved());
  EXPECT_TRUE(packed->move('D'));
  EXPECT_TRUE(packed->solved());
}

struct Unfit {
  const char* name;
  std::uint64_t mode;
  Grid board;  // empty: the solved board of the side
};

void PrintTo(const Unfit& u, std::ostream* os) {
  *os << u.name;
}

class PackedBoardRefuses : public ::testing::TestWithParam<Unfit> {};

// Boards the packed form cannot hold exactly are left to the grid code.
TEST_P(PackedBoardRefuses, BoardsItCannotHold) {
  PuzzleCore game = solved_game(GetParam().mode);
  if (!GetParam().board.empty()) game.board = GetParam().board;
  EXPECT_FALSE(PackedBoard::pack(game).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Boards, PackedBoardRefuses,
    ::testing::Values(Unfit{"SideFive", 5, {}}, Unfit{"CellAbove15", 2, {{1, 16}, {3, 0}}},
                      Unfit{"NegativeCell", 2, {{1, -1}, {3, 0}}},
                      Unfit{"NoBlank", 2, {{1, 2}, {3, 4}}},
                      Unfit{"TwoBlanks", 2, {{1, 0}, {3, 0}}}, Unfit{"ShortRow", 2, {{1}, {3, 0}}},
                      Unfit{"LongRow", 2, {{1, 2, 5}, {3, 0}}}, Unfit{"MissingRow", 2, {{1, 0}}}),
    [](const ::testing::TestParamInfo<Unfit>& info) { return info.param.name; });

}  // namespace
}  // namespace korvane::engine
