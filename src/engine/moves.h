// The rules of play: moving the blank, applying a text of letters, the solved check.
#ifndef KORVANE_ENGINE_MOVES_H_
#define KORVANE_ENGINE_MOVES_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "src/engine/game.h"

namespace korvane::engine {

// Logs `ch` (as UTF-8) in cmds, then moves the blank one cell in its direction. Returns `ch`
// when a tile moved, nothing when the move is refused at an edge or `ch` is no direction.
// REQUIRES: `ch` is a Unicode scalar value.
std::optional<char32_t> move_tile(PuzzleCore& game, char32_t ch);

// move_tile with a plain flag for "a tile moved". move_tile is defined inline on top of it:
// an optional returned from a call makes a round trip through memory that stalls the caller.
bool move_tile_step(PuzzleCore& game, char32_t ch);

inline std::optional<char32_t> move_tile(PuzzleCore& game, char32_t ch) {
  if (move_tile_step(game, ch)) return ch;
  return std::nullopt;
}

// move_tile for each character of `letters`, results ignored: the scramble's loop.
// REQUIRES: `letters` is ASCII.
void move_tiles(PuzzleCore& game, std::string_view letters);

// Upper-cases `utf8` by the full Unicode mapping, empties cmds, then applies each character
// with move_tile followed by is_solved, stopping at the first solved state. Returns whether
// the board became solved. REQUIRES: `utf8` is well-formed UTF-8.
bool move_sequence(PuzzleCore& game, std::string_view utf8);

// Whether board equals goal; stops at the first differing cell.
bool is_solved(const PuzzleCore& game);

}  // namespace korvane::engine

#endif  // KORVANE_ENGINE_MOVES_H_
