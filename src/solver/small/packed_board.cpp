// Packed boards: a board into its word, and the blank found in one.
#include "src/solver/small/packed_board.h"

#include <stdexcept>

namespace korvane::solver::small {

std::uint64_t pack(const Board& board) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < board.cells.size(); ++i) {
    word |= static_cast<std::uint64_t>(board.cells[i] & 15u) << (4 * i);
  }
  return word;
}

std::size_t side_of(const Board& board) {
  if (board.rows != board.cols) throw std::logic_error("the packed boards are square");
  return board.rows;
}

unsigned blank_cell(std::uint64_t word, unsigned cells) {
  for (unsigned i = 0; i < cells; ++i) {
    if (cell_value(word, i) == 0) return i;
  }
  return cells;
}

}  // namespace korvane::solver::small
