// move_sequence when the log cannot grow: the board must still match the letters logged.
// This binary replaces the global operator new so that a test can make large allocations fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "src/engine/moves.h"
#include "src/engine/utf8.h"
#include "tests/engine/test_support.h"

namespace {

// While non-zero, allocations of at least this many bytes fail with std::bad_alloc.
std::size_t g_fail_from = 0;

}  // namespace

// GCC pairs the malloc inside the replaced operator new with the free inside the replaced
// delete and warns of a mismatch; the two belong together here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (g_fail_from != 0 && size >= g_fail_from) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace korvane::engine {
namespace {

using testing::solved_game;

// A text longer than the log's up-front reservation (64 KiB) makes the log grow mid-text;
// that growth fails here. Sides 3 and 4 run on the packed board, side 5 on the grid.
class MoveSequenceOutOfMemory : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(MoveSequenceOutOfMemory, BoardMatchesTheLog) {
  const std::uint64_t mode = GetParam();
  PuzzleCore game = solved_game(mode);
  const std::string text = "UL" + std::string(100'000, 'x');
  g_fail_from = 100'000;
  EXPECT_THROW(move_sequence(game, text), std::bad_alloc);
  g_fail_from = 0;

  ASSERT_GE(game.cmds.size(), 2u);
  EXPECT_EQ(game.cmds.substr(0, 2), "UL");
  PuzzleCore replay = solved_game(mode);
  for (std::size_t pos = 0; pos < game.cmds.size();) {
    move_tile(replay, decode_utf8(game.cmds, pos));
  }
  EXPECT_EQ(game.board, replay.board);
}

INSTANTIATE_TEST_SUITE_P(Sides, MoveSequenceOutOfMemory, ::testing::Values(3, 4, 5));

}  // namespace
}  // namespace korvane::engine
