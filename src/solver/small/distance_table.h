// The exact distance to the goal of every position of the 2x2 (12 positions), 2x3 and 3x2 (360
// each) and 3x3 (181,440) puzzles, built by one breadth-first search from the goal at first use
// (thread-safe, once; about 180 KB and a few milliseconds for 3x3), and optimal solutions read off
// it by walking downhill.
//
// Contract: boards are checked and solvable, of 2 or 3 rows and 2 or 3 columns. A position's
// index is blank_cell x (m!/2) + (lexicographic rank of the tiles in row order, blank left out) / 2
// with m = rows*cols - 1 tiles: the two permutations of ranks 2k and 2k + 1 differ by a swap of
// the last two tiles, so exactly one of them is solvable for each blank cell.
#ifndef KORVANE_SOLVER_SMALL_DISTANCE_TABLE_H_
#define KORVANE_SOLVER_SMALL_DISTANCE_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "src/solver/board.h"
#include "src/solver/options.h"

namespace korvane::solver::small {

// The table of rows x cols, 2 or 3 each (built on first call): entry i is the distance of
// position i. One size: the square of that side.
std::span<const std::uint8_t> distance_table(std::size_t rows, std::size_t cols);
std::span<const std::uint8_t> distance_table(std::size_t side);

// The index of a packed board (packed_board.h: 4 bits a cell in row order) of side 2 or 3 in its
// table; of `cells` cells (4, 6 or 9) in the table of its shape.
std::uint32_t distance_index(std::size_t side, std::uint64_t word);
std::uint32_t cells_index(unsigned cells, std::uint64_t word);

unsigned table_distance(const Board& board);

// An optimal solution, walking to a neighbour one move closer at each step (U, D, L, R tried in
// that order, so the same board always gives the same moves): its moves, the positions the walk
// expanded (looked at the neighbours of: one a move, so counts compare with the searches') and
// the table's distance as lower bound; heuristic and seconds are left to the caller.
SearchResult table_search(const Board& board);
// Its moves alone.
std::string table_solution(const Board& board);
// The same walk's moves on a board of rows x cols (2 or 3 each; or a single cell: none), its
// cells in row order.
std::string table_moves(std::size_t rows, std::size_t cols, std::span<const std::uint32_t> cells);

}  // namespace korvane::solver::small

#endif  // KORVANE_SOLVER_SMALL_DISTANCE_TABLE_H_
