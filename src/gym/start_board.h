// Start boards for the environments: uniform over the solvable boards other than the goal, or
// the goal scrambled by random moves of the blank (the board rules are src/common's). Cells are
// one byte each (sides 2 to 16), row-major, 0 the blank.
//
// Contract: every function writes exactly side*side cells and allocates nothing.
// REQUIRES (all): 2 <= side <= 16 and `cells` holds side*side bytes.
#ifndef KORVANE_GYM_START_BOARD_H_
#define KORVANE_GYM_START_BOARD_H_

#include <cstddef>
#include <cstdint>

#include "src/common/random.h"

namespace korvane::gym {

using common::Rng;

// Whether the cells (a permutation of 0..side*side-1) can reach the goal.
bool solvable(std::size_t side, const std::uint8_t* cells);

// A board drawn uniformly from the solvable boards that are not the goal (drawn again when the
// uniform solvable draw gives the goal).
void draw_uniform(std::size_t side, Rng& rng, std::uint8_t* cells);

// The goal after `moves` moves of the blank (common::scramble_walk). REQUIRES: moves >= 1.
void draw_scrambled(std::size_t side, std::uint32_t moves, Rng& rng, std::uint8_t* cells);

}  // namespace korvane::gym

#endif  // KORVANE_GYM_START_BOARD_H_
