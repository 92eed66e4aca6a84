// Packing and unpacking of small boards.
#include "src/engine/packed_board.h"

namespace korvane::engine {
namespace {

constexpr std::uint64_t kMaxSide = 4;

// The low bits of the cells at rows [row_first, row_end) and columns [col_first, col_end).
constexpr std::uint64_t cells(std::uint64_t row_first, std::uint64_t row_end,
                              std::uint64_t col_first, std::uint64_t col_end) noexcept {
  std::uint64_t bits = 0;
  for (std::uint64_t r = row_first; r < row_end; ++r) {
    for (std::uint64_t c = col_first; c < col_end; ++c) {
      bits |= std::uint64_t{1} << (r * 16 + c * 4);
    }
  }
  return bits;
}

// The cells of `grid` packed as 4-bit values over a background of 0xF, or nothing if a row is
// not kSide cells long or a cell is outside 0 to 15. A template, so that the loops unroll.
template <std::uint64_t kSide>
std::optional<std::uint64_t> pack_grid(const Grid& grid) noexcept {
  if (grid.size() != kSide) return std::nullopt;
  std::uint64_t packed = ~(cells(0, kSide, 0, kSide) * 0xF);
  std::uint32_t out_of_range = 0;
  for (std::uint64_t r = 0; r < kSide; ++r) {
    const Row& row = grid[r];
    if (row.size() != kSide) return std::nullopt;
    const Cell* const data = row.data();
    for (std::uint64_t c = 0; c < kSide; ++c) {
      const auto cell = static_cast<std::uint32_t>(data[c]);  // negatives become huge
      out_of_range |= cell;
      packed |= static_cast<std::uint64_t>(cell & 0xF) << (r * 16 + c * 4);
    }
  }
  if (out_of_range > 15) return std::nullopt;
  return packed;
}

std::optional<std::uint64_t> pack_grid(const Grid& grid, std::uint64_t side) noexcept {
  switch (side) {
    case 1:
      return pack_grid<1>(grid);
    case 2:
      return pack_grid<2>(grid);
    case 3:
      return pack_grid<3>(grid);
    case 4:
      return pack_grid<4>(grid);
    default:
      return std::nullopt;
  }
}

// One table of steps per side: "U" takes the tile above the blank (16 bits lower) and moves
// it down (16 bits higher); the others likewise. Side 1 allows no move at all.
constexpr std::array<PackedBoard::Steps, kMaxSide + 1> kStepsOfSide = [] {
  std::array<PackedBoard::Steps, kMaxSide + 1> tables{};
  for (std::uint64_t side = 1; side <= kMaxSide; ++side) {
    tables[side] = {{
        {0, 0, 0},
        {cells(1, side, 0, side), 48, 16},
        {cells(0, side - 1, 0, side), 16, 48},
        {cells(0, side, 1, side), 60, 4},
        {cells(0, side, 0, side - 1), 4, 60},
    }};
  }
  return tables;
}();

}  // namespace

std::optional<PackedBoard> PackedBoard::pack(const PuzzleCore& game) noexcept {
  if (game.mode == 0 || game.mode > kMaxSide) return std::nullopt;
  const std::optional<std::uint64_t> board = pack_grid(game.board, game.mode);
  const std::optional<std::uint64_t> goal = pack_grid(game.goal, game.mode);
  if (!board || !goal) return std::nullopt;
  const std::uint64_t x = *board;
  const std::uint64_t blanks = ~(x | x >> 1 | x >> 2 | x >> 3) & kLowBits;
  if (blanks == 0 || (blanks & (blanks - 1)) != 0) return std::nullopt;  // not exactly one
  return PackedBoard(*board, *goal, game.mode, kStepsOfSide[game.mode]);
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
