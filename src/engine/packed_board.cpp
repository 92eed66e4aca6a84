// Packing and unpacking of small boards.
#include "src/engine/packed_board.h"

namespace korvane::engine {
namespace {

constexpr std::uint64_t kMaxSide = 4;

// The cells of `grid` packed as 4-bit values, or nothing if a row is not `side` cells long or
// a cell is outside 0 to 15.
std::optional<std::uint64_t> pack_grid(const Grid& grid, std::uint64_t side) noexcept {
  if (grid.size() != side) return std::nullopt;
  std::uint64_t packed = ~std::uint64_t{0};  // every cell 0xF
  std::uint64_t shift_of_row = 0;
  for (const Row& row : grid) {
    if (row.size() != side) return std::nullopt;
    std::uint64_t shift = shift_of_row;
    for (const Cell cell : row) {
      if (cell < 0 || cell > 15) return std::nullopt;
      packed =
          (packed & ~(std::uint64_t{0xF} << shift)) | (static_cast<std::uint64_t>(cell) << shift);
      shift += 4;
    }
    shift_of_row += 16;
  }
  return packed;
}

// The low bits of the cells at rows [row_first, row_end) and columns [col_first, col_end).
constexpr std::uint64_t cells(std::uint64_t row_first, std::uint64_t row_end,
                              std::uint64_t col_first, std::uint64_t col_end) noexcept {
  std::uint64_t bits = 0;
  for (std::uint64_t r = row_first; r < row_end; ++r) {
    for (std::uint64_t c = col_first; c < col_end; ++c)
      bits |= std::uint64_t{1} << (r * 16 + c * 4);
  }
  return bits;
}

}  // namespace

PackedBoard::PackedBoard(std::uint64_t board, std::uint64_t goal, std::uint64_t side) noexcept
    : board_(board), goal_(goal), side_(side) {
  // "U" takes the tile above the blank (16 bits lower) and moves it down (16 bits higher);
  // the others likewise. A side-1 board allows no move at all.
  steps_ = {{
      {0, 0, 0},
      {cells(1, side, 0, side), 48, 16},
      {cells(0, side - 1, 0, side), 16, 48},
      {cells(0, side, 1, side), 60, 4},
      {cells(0, side, 0, side - 1), 4, 60},
  }};
}

std::optional<PackedBoard> PackedBoard::pack(const PuzzleCore& game) noexcept {
  if (game.mode == 0 || game.mode > kMaxSide) return std::nullopt;
  const std::optional<std::uint64_t> board = pack_grid(game.board, game.mode);
  const std::optional<std::uint64_t> goal = pack_grid(game.goal, game.mode);
  if (!board || !goal) return std::nullopt;
  const std::uint64_t x = *board;
  if (std::popcount(~(x | x >> 1 | x >> 2 | x >> 3) & kLowBits) != 1) return std::nullopt;
  return PackedBoard(*board, *goal, game.mode);
}

void PackedBoard::unpack(PuzzleCore& game) const noexcept {
  std::uint64_t shift_of_row = 0;
  for (Row& row : game.board) {
    if (shift_of_row >= side_ * 16) break;
    std::uint64_t shift = shift_of_row;
    for (Cell& cell : row) {
      if (shift >= shift_of_row + side_ * 4) break;
      cell = static_cast<Cell>((board_ >> shift) & 0xF);
      shift += 4;
    }
    shift_of_row += 16;
  }
}

}  // namespace korvane::engine
