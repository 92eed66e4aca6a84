// Start boards for the environments: uniform over the solvable boards other than the goal, or
// the goal scrambled by random moves of the blank. Cells are one byte each (sides 2 to 16),
// row-major, 0 the blank; the goal is 1..n-1 in row order with the blank last.
//
// Contract: every function writes exactly side*side cells and allocates nothing.
// REQUIRES (all): 2 <= side <= 16 and `cells` holds side*side bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/gym/rng.h"

namespace korvane::gym {

// Whether the cells (a permutation of 0..side*side-1) can reach the goal.
bool solvable(std::size_t side, const std::uint8_t* cells);

// Whether the cells are the goal.
bool is_goal(std::size_t side, const std::uint8_t* cells);

// A board drawn uniformly from the solvable boards that are not the goal: a uniform shuffle,
// made solvable by swapping its first two tiles when it is not (a bijection between the two
// halves), drawn again when it is the goal.
void draw_uniform(std::size_t side, Rng& rng, std::uint8_t* cells);

// The goal after `moves` moves of the blank, each uniform over the legal moves other than the
// one undoing the previous move; one more move when the walk ends on the goal. REQUIRES: moves>=1.
void draw_scrambled(std::size_t side, std::uint32_t moves, Rng& rng, std::uint8_t* cells);

}  // namespace korvane::gym
