// Start boards for the environments: uniform over the boards that reach the goal other than the
// goal itself, or the goal scrambled by random moves of the blank (the board rules are
// src/common's). Cells are one byte each, row-major, 0 the blank. A `goal` is a board of the same
// shape; an empty one is the standard goal (1..n-1 in row order, the blank last).
//
// Contract: every function writes exactly shape.cells() cells and allocates nothing.
// REQUIRES (all): a shape of 2 to 256 cells, `cells` holds shape.cells() bytes, and `goal` is
// empty or a permutation of 0..shape.cells()-1.
#ifndef KORVANE_GYM_START_BOARD_H_
#define KORVANE_GYM_START_BOARD_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "src/common/random.h"
#include "src/common/shape.h"

namespace korvane::gym {

using common::Rng;
using Goal = std::span<const std::uint8_t>;

// Whether the cells (a permutation of 0..n-1) can reach the goal.
bool solvable(common::Shape shape, Goal goal, const std::uint8_t* cells);

// A board drawn uniformly from the boards that reach the goal and are not the goal (drawn again
// when the uniform draw gives the goal).
void draw_uniform(common::Shape shape, Goal goal, Rng& rng, std::uint8_t* cells);

// The goal after `moves` moves of the blank (common::scramble_walk). REQUIRES: moves >= 1.
void draw_scrambled(common::Shape shape, Goal goal, std::uint32_t moves, Rng& rng,
                    std::uint8_t* cells);

// The same on a square of `side` with the standard goal.
inline bool solvable(std::size_t side, const std::uint8_t* cells) {
  return solvable(common::Shape{side, side}, {}, cells);
}
inline void draw_uniform(std::size_t side, Rng& rng, std::uint8_t* cells) {
  draw_uniform(common::Shape{side, side}, {}, rng, cells);
}
inline void draw_scrambled(std::size_t side, std::uint32_t moves, Rng& rng, std::uint8_t* cells) {
  draw_scrambled(common::Shape{side, side}, {}, moves, rng, cells);
}

}  // namespace korvane::gym

#endif  // KORVANE_GYM_START_BOARD_H_
