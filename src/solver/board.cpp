// Solver boards: the board rules of src/common applied to 32-bit cells, and random boards.
#include "src/solver/board.h"

#include <span>
#include <stdexcept>
#include <string>

#include "src/common/random.h"

namespace korvane::solver {

ParityParts parity_parts(const Board& board) {
  return common::parity_parts(board.shape(), std::span<const std::uint32_t>(board.cells));
}

bool is_solvable(const Board& board) {
  return common::is_solvable(board.shape(), std::span<const std::uint32_t>(board.cells));
}

Board random_solvable_board(common::Shape shape, std::uint64_t seed) {
  // Checked before the cells are allocated, so a refused shape costs no memory. At the limit there
  // are 65535 * 65535 = 4294836225 cells, whose values still fit 32 bits.
  const auto out_of_range = [](std::size_t d) { return d == 0 || d > kMaxSide; };
  if (out_of_range(shape.rows) || out_of_range(shape.cols)) {
    throw std::invalid_argument(
        shape.square() ? "board side must be 1 to " + std::to_string(kMaxSide)
                       : "board rows and columns must be 1 to " + std::to_string(kMaxSide));
  }
  Board board;
  board.rows = shape.rows;
  board.cols = shape.cols;
  // The draw writes through a span, which cannot grow, so the vector needs its full size first.
  board.cells.resize(shape.cells());
  // The generator is local and seeded from the argument alone, so calls share no random state.
  common::Rng rng(seed);
  common::draw_solvable(shape, rng, std::span<std::uint32_t>(board.cells));
  return board;
}

Board random_solvable_board(std::size_t side, std::uint64_t seed) {
  return random_solvable_board(common::Shape{side, side}, seed);
}

}  // namespace korvane::solver
