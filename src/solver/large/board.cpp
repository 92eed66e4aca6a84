// The large-side search's board from a checked board, and its goal test.
#include "src/solver/large/board.h"

namespace korvane::solver::large {

Grid make_grid(const Board& board) {
  Grid grid;
  const std::size_t n = board.side * board.side;
  for (std::size_t i = 0; i < n && i < kMaxCells; ++i) {
    const std::uint32_t v = board.cells[i];
    if (v >= kMaxCells) continue;  // not a checked board of a supported side
    grid.cell[i] = static_cast<std::uint8_t>(v);
    grid.pos[v] = static_cast<std::uint8_t>(i);
  }
  return grid;
}

bool is_goal(const Geometry& geo, const Grid& grid) {
  for (std::size_t t = 0; t < geo.cells; ++t) {
    if (grid.pos[t] != geo.goal[t]) return false;
  }
  return true;
}

}  // namespace korvane::solver::large
