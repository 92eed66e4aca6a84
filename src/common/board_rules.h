// The rules every board of the puzzle obeys, for the solver and the environments alike: which
// boards can reach a goal, the standard goal itself, and the two ways of drawing a random board
// (uniform over the boards that reach the goal, or a random walk of the blank from it).
//
// A board of a Shape (shape.h) is rows*cols cells in row order, 0 the blank. The standard goal is
// 1..rows*cols-1 in row order with the blank last; functions that take a `goal` use it when the
// span is empty, else that board (a permutation of the same shape).
//
// Contract: REQUIRES rows, cols >= 1 and cells.size() == rows * cols everywhere (a goal too);
// every function but is_goal also requires a permutation of 0..rows*cols-1. Nothing allocates for
// boards of up to 4096 cells (larger ones take a bitmap on the heap; std::bad_alloc propagates).
#ifndef KORVANE_COMMON_BOARD_RULES_H_
#define KORVANE_COMMON_BOARD_RULES_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "src/common/random.h"
#include "src/common/shape.h"

namespace korvane::common {

// The two parities the solvability rule compares: the permutation taking the standard goal to
// the board (the blank counted as the last value) and the blank's Manhattan distance from the
// last cell.
struct ParityParts {
  bool odd_permutation = false;
  std::size_t blank_distance = 0;
  // Each move is one transposition of the blank with a tile and changes the blank's distance by
  // one, so this stays the same on every move.
  bool odd_class() const { return odd_permutation != (blank_distance % 2 == 1); }
};

template <class Cell>
ParityParts parity_parts(Shape shape, std::span<const Cell> cells);

// Whether `from` can reach `to` by moves of the blank. On a board of two rows and two columns or
// more, exactly when their parity classes (ParityParts::odd_class) are equal: the boards of each
// class are all reachable from one another. On a single row or column, when the tiles stand in
// the same order (the blank only slides along it).
template <class Cell>
bool solvable_between(Shape shape, std::span<const Cell> from, std::span<const Cell> to);

// Whether the standard goal can be reached.
template <class Cell>
bool is_solvable(Shape shape, std::span<const Cell> cells) {
  return solvable_between(shape, cells, std::span<const Cell>());
}

// Whether the cells are the standard goal.
template <class Cell>
bool is_goal(std::span<const Cell> cells) {
  const std::size_t n = cells.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (cells[i] != i + 1) return false;
  }
  return cells[n - 1] == 0;
}

// A board drawn uniformly from the boards that reach the goal (the goal included). On two rows
// and columns or more: a Fisher-Yates shuffle, moved into the goal's class by swapping its first
// two tiles (in row order, the blank left out) when it is not there, which maps the boards of the
// other class of each blank cell one-to-one onto the goal's. On a line: the goal's tiles in their
// order, the blank in a uniform cell.
template <class Cell>
void draw_solvable(Shape shape, Rng& rng, std::span<Cell> cells, std::span<const Cell> goal = {});

// The goal after `moves` moves of the blank, each uniform over the legal moves other than the
// one undoing the previous move (on a line's end, the undo when it is the only move); one more
// move (undoing allowed) when the walk ends on the goal. REQUIRES: 2 or more cells and
// moves >= 1.
template <class Cell>
void scramble_walk(Shape shape, std::uint32_t moves, Rng& rng, std::span<Cell> cells,
                   std::span<const Cell> goal = {});

}  // namespace korvane::common

#endif  // KORVANE_COMMON_BOARD_RULES_H_
