// Boards of side 2 to 4 packed for search: one 64-bit word, 4 bits a cell in row order (cell i
// in bits 4i..4i+3), and the geometry the searches share (neighbours, move letters).
//
// Contract: directions are 0 = U, 1 = D, 2 = L, 3 = R (where the blank goes); the opposite of d
// is d ^ 1. kNoCell marks a move off the board. pack() takes a checked board of side 2 to 4.
#ifndef KORVANE_SOLVER_SMALL_PACKED_BOARD_H_
#define KORVANE_SOLVER_SMALL_PACKED_BOARD_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "src/solver/board.h"

namespace korvane::solver::small {

inline constexpr char kLetters[4] = {'U', 'D', 'L', 'R'};
inline constexpr std::uint8_t kNoCell = 0xFF;

// The moves of the blank from a cell, in the order U, D, L, R, less the one undoing the last.
struct MoveList {
  std::uint8_t count = 0;
  std::uint8_t direction[4] = {};
  std::uint8_t to[4] = {};
};

template <int S>
struct Geometry {
  static constexpr int kCells = S * S;
  // neighbour[cell][direction]: the cell the blank reaches, or kNoCell.
  std::array<std::array<std::uint8_t, 4>, kCells> neighbour{};
  // moves[cell][last direction]; last 4: no move before.
  std::array<std::array<MoveList, 5>, kCells> moves{};
  // The solved board: tile v at cell v - 1, the blank (0) in the last cell.
  std::uint64_t goal = 0;

  constexpr Geometry() {
    for (int c = 0; c < kCells; ++c) {
      const int r = c / S, k = c % S;
      neighbour[c][0] = r > 0 ? static_cast<std::uint8_t>(c - S) : kNoCell;
      neighbour[c][1] = r < S - 1 ? static_cast<std::uint8_t>(c + S) : kNoCell;
      neighbour[c][2] = k > 0 ? static_cast<std::uint8_t>(c - 1) : kNoCell;
      neighbour[c][3] = k < S - 1 ? static_cast<std::uint8_t>(c + 1) : kNoCell;
      if (c < kCells - 1) goal |= static_cast<std::uint64_t>(c + 1) << (4 * c);
    }
    for (int c = 0; c < kCells; ++c) {
      for (int last = 0; last < 5; ++last) {
        MoveList& list = moves[c][last];
        for (int d = 0; d < 4; ++d) {
          if (neighbour[c][d] == kNoCell || (last < 4 && d == (last ^ 1))) continue;
          list.direction[list.count] = static_cast<std::uint8_t>(d);
          list.to[list.count++] = neighbour[c][d];
        }
      }
    }
  }
};

template <int S>
inline constexpr Geometry<S> kGeometry{};

inline unsigned cell_value(std::uint64_t word, unsigned cell) {
  return static_cast<unsigned>(word >> (4 * cell)) & 15u;
}

// The word of a checked board of side 2 to 4.
std::uint64_t pack(const Board& board);

// The side of a square board; std::logic_error for another shape (the front door sends only
// squares here).
std::size_t side_of(const Board& board);

// The blank's cell among the first `cells`, or `cells` when none holds it.
unsigned blank_cell(std::uint64_t word, unsigned cells);

// The word after the blank at `blank` swaps with the tile at `to`.
inline std::uint64_t slide(std::uint64_t word, unsigned blank, unsigned to) {
  const std::uint64_t tile = (word >> (4 * to)) & 15u;
  return word ^ (tile << (4 * to)) ^ (tile << (4 * blank));
}

}  // namespace korvane::solver::small

#endif  // KORVANE_SOLVER_SMALL_PACKED_BOARD_H_
