// Checks of boards handed in from outside (Python lists, numpy arrays, gym observations): the
// values of a square grid of cells, and why a well-formed board cannot be solved. Texts are the
// ones users see, worded once here.
//
// Contract: positions are named "(row, column)" from 0, tiles "tile 5" and the blank "the blank".
// Nothing here throws except std::bad_alloc. The rule on a board's values is written once here:
// the bindings check what they are handed with make_board, the solver's front door (solve.h)
// guards its boards with board_error.
#ifndef KORVANE_SOLVER_BOARD_CHECK_H_
#define KORVANE_SOLVER_BOARD_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "src/solver/board.h"

namespace korvane::solver {

// "(1, 2)": the position of cell `index` on a board of this side.
std::string cell_position(std::size_t side, std::size_t index);

// "cell (1, 2) holds 16, expected 0 to 15"; `value` is the text of the value as found.
std::string value_range_error(std::size_t side, std::size_t index, const std::string& value);

// "board side 70000 is too large, at most 65535".
std::string side_too_large_error(std::size_t side);

// Fills `out` from side*side values in row order and returns "", or returns the first fault in
// row order: a value outside 0..side*side-1, else a repeated value (with the smallest missing).
// REQUIRES: 1 <= side <= kMaxSide and values.size() == side * side.
std::string make_board(std::size_t side, std::span<const std::int64_t> values, Board& out);

// "" for a board make_board would accept; otherwise its fault: the shape's ("a board needs side
// x side cells and a side of 1 to 65535"), else make_board's text.
std::string board_error(const Board& board);

// "" for a solvable board; otherwise "the board cannot be solved: ..." with the parities that
// forbid it. REQUIRES: a board accepted by make_board.
std::string unsolvable_reason(const Board& board);

}  // namespace korvane::solver

#endif  // KORVANE_SOLVER_BOARD_CHECK_H_
