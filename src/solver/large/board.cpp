// The large-side search's board from a checked board, and its goal test, in every layout.
#include "src/solver/large/board.h"

#include <iterator>

namespace korvane::solver::large {

template <class L>
BasicGrid<L> make_grid(const Board& board) {
  using Cell = typename L::Cell;
  BasicGrid<L> grid;
  const std::size_t n = board.rows * board.rows;
  size_to(grid.cell, n);
  size_to(grid.pos, n);
  const std::size_t room = std::size(grid.cell);
  for (std::size_t i = 0; i < n && i < room; ++i) {
    const std::uint32_t v = board.cells[i];
    if (v >= room) continue;  // not a checked board of a side the layout holds
    grid.cell[i] = static_cast<Cell>(v);
    grid.pos[v] = static_cast<Cell>(i);
  }
  return grid;
}

template <class L>
bool is_goal(const BasicGeometry<L>& geo, const BasicGrid<L>& grid) {
  for (std::size_t t = 0; t < geo.cells; ++t) {
    if (grid.pos[t] != geo.goal[t]) return false;
  }
  return true;
}

template Grid make_grid<CompactLayout>(const Board&);
template WideGrid<std::uint16_t> make_grid<WideLayout<std::uint16_t>>(const Board&);
template WideGrid<std::uint32_t> make_grid<WideLayout<std::uint32_t>>(const Board&);
template bool is_goal(const Geometry&, const Grid&);
template bool is_goal(const WideGeometry<std::uint16_t>&, const WideGrid<std::uint16_t>&);
template bool is_goal(const WideGeometry<std::uint32_t>&, const WideGrid<std::uint32_t>&);

}  // namespace korvane::solver::large
