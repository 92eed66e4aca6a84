// Checks of boards handed in from outside (Python lists, numpy arrays, gym observations): the
// values of a grid of rows x cols cells, and why a well-formed board cannot reach its goal.
// Texts are the ones users see, worded once here.
//
// Contract: positions are named "(row, column)" from 0, tiles "tile 5" and the blank "the blank".
// Nothing here throws except std::bad_alloc. The rule on a board's values is written once here:
// the bindings check what they are handed with make_board, the solver's front door (solve.h)
// guards its boards with board_error. The overloads taking a side are the square's.
#ifndef KORVANE_SOLVER_BOARD_CHECK_H_
#define KORVANE_SOLVER_BOARD_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "src/common/shape.h"
#include "src/solver/board.h"

namespace korvane::solver {

// "(1, 2)": the position of cell `index` on a board of this shape.
std::string cell_position(common::Shape shape, std::size_t index);
std::string cell_position(std::size_t side, std::size_t index);

// "cell (1, 2) holds 16, expected 0 to 15"; `value` is the text of the value as found.
std::string value_range_error(common::Shape shape, std::size_t index, const std::string& value);

// A shape with more than kMaxSide rows or columns: "board side 70000 is too large, at most
// 65535" for a square, else "board has 70000 rows, at most 65535" or "board rows have 70000
// cells, at most 65535".
std::string shape_too_large_error(common::Shape shape);
std::string side_too_large_error(std::size_t side);

// Fills `out` from rows*cols values in row order and returns "", or returns the first fault in
// row order: a value outside 0..rows*cols-1, else a repeated value (with the smallest missing).
// REQUIRES: rows and cols 1 to kMaxSide and values.size() == rows * cols.
std::string make_board(common::Shape shape, std::span<const std::int64_t> values, Board& out);
std::string make_board(std::size_t side, std::span<const std::int64_t> values, Board& out);

// "" for a board make_board would accept; otherwise its fault: the shape's ("a board needs side
// x side cells and a side of 1 to 65535" for a square, "a board needs rows x cols cells and 1 to
// 65535 rows and columns" for another), else make_board's text.
std::string board_error(const Board& board);

// "" for a board that can reach the goal (empty: the standard goal); otherwise why not: "the
// board cannot be solved: ..." with the parities that forbid it, or on a single row or column
// the tiles' order. A goal other than the standard one is named after "solved" ("the board
// cannot be solved to the goal blank-first: ..."), by `goal_name`. REQUIRES: a board accepted by
// make_board and a goal of its shape (a permutation too).
std::string unsolvable_reason(const Board& board, std::span<const std::uint32_t> goal = {},
                              std::string_view goal_name = "");

}  // namespace korvane::solver

#endif  // KORVANE_SOLVER_BOARD_CHECK_H_
