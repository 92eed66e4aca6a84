// Solver boards: the board rules of src/common applied to 32-bit cells, and random boards.
#include "src/solver/board.h"

#include <span>
#include <stdexcept>
#include <string>

#include "src/common/random.h"

namespace korvane::solver {

ParityParts parity_parts(const Board& board) {
  return common::parity_parts(common::Shape{board.side, board.side},
                              std::span<const std::uint32_t>(board.cells));
}

bool is_solvable(const Board& board) {
  return common::is_solvable(common::Shape{board.side, board.side},
                             std::span<const std::uint32_t>(board.cells));
}

Board random_solvable_board(std::size_t side, std::uint64_t seed) {
  if (side == 0 || side > kMaxSide) {
    throw std::invalid_argument("board side must be 1 to " + std::to_string(kMaxSide));
  }
  Board board;
  board.side = side;
  board.cells.resize(side * side);
  common::Rng rng(seed);
  common::draw_solvable(common::Shape{side, side}, rng, std::span<std::uint32_t>(board.cells));
  return board;
}

}  // namespace korvane::solver
