/*
 * Fills a board in order, shuffles it from the seeded generator, then repairs the parity if the
 * goal can't be reached.
 */
#include "src/solver/random_board.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "src/solver/board_check.h"

namespace korvane::solver {

std::uint64_t SplitMix64::below(std::uint64_t bound) {
  // Values past the last whole multiple of bound would favour small results; draw again.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  // For bound 10 the remainder is 5, so limit ends in 610 and only the top six values are drawn
  // again.
  std::uint64_t x = next();
  while (x >= limit) x = next();
  return x % bound;
}

Board random_solvable_board(std::size_t side, std::uint64_t seed) {
  if (side == 0 || side > kMaxSide) {
    throw std::invalid_argument("board side must be 1 to " + std::to_string(kMaxSide));
  }
  Board board;
  board.side = side;
  const std::size_t n = side * side;
  board.cells.resize(n);
  for (std::size_t i = 0; i < n; ++i) board.cells[i] = static_cast<std::uint32_t>(i);
  SplitMix64 rng(seed);
  for (std::size_t i = n; i > 1; --i) {
    const std::size_t j = static_cast<std::size_t>(rng.below(i));
    std::swap(board.cells[i - 1], board.cells[j]);
  }
  // A side of 2 or more has at least three tiles, so both scans below end; side 1 has none to
  // swap.
  if (n >= 3 && !is_solvable(board)) {
    std::size_t a = 0;
    while (board.cells[a] == 0) ++a;
    std::size_t b = a + 1;
    while (board.cells[b] == 0) ++b;
    std::swap(board.cells[a], board.cells[b]);
  }
  return board;
}

}  // namespace korvane::solver
