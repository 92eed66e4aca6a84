// The rules every board of the puzzle obeys, for the solver and the environments alike: which
// boards can reach the goal, the goal itself, and the two ways of drawing a random board (uniform
// over the solvable ones, or a random walk of the blank from the goal).
//
// A board is side*side cells in row order, 0 the blank; the goal is 1..side*side-1 in row order
// with the blank last. Cells are one byte (the environments) or 32 bits (the solver).
//
// Contract: REQUIRES side >= 1 and cells.size() == side * side everywhere; parity_parts and
// is_solvable also require a permutation of 0..side*side-1. Nothing allocates for boards of up
// to 4096 cells (larger ones take a bitmap on the heap; std::bad_alloc propagates).
#ifndef KORVANE_COMMON_BOARD_RULES_H_
#define KORVANE_COMMON_BOARD_RULES_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "src/common/random.h"

namespace korvane::common {

// The two parities the solvability rule compares: the permutation taking the goal to the board
// (the blank counted as the last value) and the blank's Manhattan distance from its goal corner.
struct ParityParts {
  bool odd_permutation = false;
  std::size_t blank_distance = 0;
};

template <class Cell>
ParityParts parity_parts(std::size_t side, std::span<const Cell> cells);

// Each move is one transposition of the blank with a tile and changes the blank's distance from
// its goal corner by one: the goal is reachable exactly when the two parities are equal.
template <class Cell>
bool is_solvable(std::size_t side, std::span<const Cell> cells) {
  const ParityParts parts = parity_parts(side, cells);
  return parts.odd_permutation == (parts.blank_distance % 2 == 1);
}

template <class Cell>
bool is_goal(std::span<const Cell> cells) {
  const std::size_t n = cells.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (cells[i] != i + 1) return false;
  }
  return cells[n - 1] == 0;
}

// A board drawn uniformly from the solvable ones (the goal included): a Fisher-Yates shuffle,
// made solvable by swapping its first two tiles (in row order, the blank left out) when it is
// not, which maps the unsolvable boards of each blank cell one-to-one onto the solvable ones.
template <class Cell>
void draw_solvable(std::size_t side, Rng& rng, std::span<Cell> cells);

// The goal after `moves` moves of the blank, each uniform over the legal moves other than the
// one undoing the previous move; one more move (undoing allowed) when the walk ends on the goal.
// REQUIRES: side >= 2 and moves >= 1.
template <class Cell>
void scramble_walk(std::size_t side, std::uint32_t moves, Rng& rng, std::span<Cell> cells);

}  // namespace korvane::common

#endif  // KORVANE_COMMON_BOARD_RULES_H_
