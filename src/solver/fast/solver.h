// The fast solver for boards of every side: places the top row and the left column, recurses
// on the smaller board, and solves the last small board optimally. Its solutions are valid and
// short, not optimal; they are emitted in pieces so that a board of any size streams in bounded
// memory.
//
// Contract (the front door, solve.cpp, checks the requests): the board is checked and solvable,
// chunk >= 1. The sink gets consecutive pieces of at most `chunk` letters, letters U/D/L/R
// naming where the blank goes; it returns false to stop early. cancel is polled between pieces
// and in long loops (Stopped is thrown).
#ifndef KORVANE_SOLVER_FAST_SOLVER_H_
#define KORVANE_SOLVER_FAST_SOLVER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "src/solver/board.h"
#include "src/solver/options.h"

namespace korvane::solver::fast {

// An optimal solution of a board of side 1 to 3, for the last board the method leaves (the front
// door hands in the distance tables' walk).
using LastBoardSolver = std::function<std::string(const Board&)>;

// Plays the solution into the sink; returns how many letters it emitted.
std::uint64_t solve(const Board& board, std::size_t chunk, const LetterSink& sink,
                    const std::atomic<bool>* cancel, const LastBoardSolver& last);

// An upper bound of solve's length on any board of this side, cheap, for refusing a
// solution too large to hold before any work is done.
std::uint64_t length_bound(std::size_t side);

}  // namespace korvane::solver::fast

#endif  // KORVANE_SOLVER_FAST_SOLVER_H_
