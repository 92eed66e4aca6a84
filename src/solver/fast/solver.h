// The fast solver for boards of every shape, rows x cols: places the top row or the left column
// of the region still to solve (a row while the region is at least as tall as it is wide),
// down to a last region of at most 3x3, which it solves optimally. A board of one row or one
// column only slides its blank to the end. Its solutions are valid and short, not optimal;
// they are emitted in pieces so that a board of any size streams in bounded memory.
//
// Contract (the front door, solve.cpp, checks the requests): the board is checked and solvable,
// rows * cols cells in row order, 0 the blank, tiles 1..rows*cols-1 in row order then the blank
// the goal; rows, cols >= 1, each at most kMaxSide and rows * cols below 2^32; chunk >= 1. The
// sink gets consecutive pieces of at most `chunk` letters, letters U/D/L/R naming where the
// blank goes; it returns false to stop early. cancel is polled between pieces and in long loops
// (Stopped is thrown).
#ifndef KORVANE_SOLVER_FAST_SOLVER_H_
#define KORVANE_SOLVER_FAST_SOLVER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "src/solver/options.h"

namespace korvane::solver::fast {

// An optimal solution of a solvable board of 2 or 3 rows and 2 or 3 columns (cells in row
// order), for the last region the method leaves (the front door hands in the distance tables'
// walk).
using LastBoardSolver =
    std::function<std::string(std::size_t rows, std::size_t cols, std::span<const std::uint32_t>)>;

// Plays the solution into the sink; returns how many letters it emitted.
std::uint64_t solve(std::size_t rows, std::size_t cols, std::span<const std::uint32_t> cells,
                    std::size_t chunk, const LetterSink& sink, const std::atomic<bool>* cancel,
                    const LastBoardSolver& last);

// An upper bound of solve's length on any board of this shape, for refusing a solution too large
// to hold before any work is done; it takes a step for each line the method places (rows + cols
// of them at most). Per line of L tiles placed in a region of h x w cells (s = h + w): each tile
// takes at most s + 8 moves to bring the blank to it, 1 for its first step and 11 for each of at
// most s - 2 more steps (a step round the tile, or a detour of 10 round it, then the slide); the
// line's end adds s + 8 to bring the blank into the corner window and at most 64 to finish the
// pair there. The last region adds its most moves (2x2: 6, 2x3: 21, 3x3: 31); a board of one row
// or one column takes at most rows * cols - 1.
std::uint64_t length_bound(std::size_t rows, std::size_t cols);

}  // namespace korvane::solver::fast

#endif  // KORVANE_SOLVER_FAST_SOLVER_H_
