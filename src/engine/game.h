// The game record of one sliding-tile puzzle, its creation and its read-only accessors.
#ifndef KORVANE_ENGINE_GAME_H_
#define KORVANE_ENGINE_GAME_H_

#include <array>
#include <cstdint>
#include <string>

#include "src/engine/clock.h"
#include "src/engine/grid.h"

namespace korvane::engine {

// One game. `board` and `goal` have `mode` rows of `mode` cells; `goal` is the solved layout
// (r*mode+c+1 in 32-bit wrapping arithmetic, 0 bottom right). `cmds` logs, in UTF-8, every
// character handed to move_tile since creation or since the latest move_sequence began.
struct PuzzleCore {
  Millis start_ms = 0;
  std::uint64_t mode = 0;
  std::string cmds;
  Grid board;
  Grid goal;
};

// The letters the shuffle draws from, at positions 0 to 3.
inline constexpr std::array<char32_t, 4> kShuffleDirections = {U'U', U'D', U'L', U'R'};

// Builds the solved layout of side `mode`, stamps start_ms from the wall clock and scrambles
// the board with exactly 1000 random move_tile calls, each logged in cmds.
// Faults: mode 0 (bounds message), mode >= 2^61 ("capacity overflow"), a clock before 1970,
// an unseedable random generator. Throws std::bad_alloc when the two grids cannot fit in the
// machine's physical memory (checked before allocating) or when an allocation fails.
PuzzleCore new_game(std::uint64_t mode);

inline std::uint64_t get_mode(const PuzzleCore& game) noexcept {
  return game.mode;
}
Grid get_puzzle(const PuzzleCore& game);           // a copy of board
std::string get_cmds_str(const PuzzleCore& game);  // a copy of cmds

}  // namespace korvane::engine

#endif  // KORVANE_ENGINE_GAME_H_
