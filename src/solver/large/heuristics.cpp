// The large-side search's tableless heuristics over a whole board, in every layout.
#include "src/solver/large/heuristics.h"

#include <vector>

namespace korvane::solver::large {

template <class L>
unsigned manhattan_distance(const BasicGeometry<L>& geo, const BasicGrid<L>& grid) {
  unsigned sum = 0;
  for (typename L::Cell t = 1; t < geo.cells; ++t) sum += tile_distance(geo, t, grid.pos[t]);
  return sum;
}

namespace {

// line_removals with room for a line's goal places in `tails`.
template <class L>
unsigned removals(const BasicGeometry<L>& geo, const BasicGrid<L>& grid, unsigned line,
                  typename L::Cell* tails) {
  using Cell = typename L::Cell;
  const std::size_t n = geo.side;
  const bool is_row = line < n;
  const std::size_t index = is_row ? line : line - n;
  // Goal places along the line of the tiles whose goal is in it, in the order they stand.
  unsigned kept = 0, count = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t cell = is_row ? index * n + k : k * n + index;
    const Cell tile = grid.cell[cell];
    if (tile == 0) continue;
    const Cell goal = geo.goal[tile];
    if ((is_row ? geo.row[goal] : geo.col[goal]) != index) continue;
    const Cell place = is_row ? geo.col[goal] : geo.row[goal];
    ++count;
    // Longest increasing run of goal places (patience): the tiles that may stay.
    unsigned lo = 0, hi = kept;
    while (lo < hi) {
      const unsigned mid = (lo + hi) / 2;
      if (tails[mid] < place) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    tails[lo] = place;
    if (lo == kept) ++kept;
  }
  return count - kept;
}

}  // namespace

template <class L>
unsigned line_removals(const BasicGeometry<L>& geo, const BasicGrid<L>& grid, unsigned line) {
  if constexpr (L::kCompact) {
    typename L::Cell tails[kLargestSide];
    return removals(geo, grid, line, tails);
  } else {
    // A wide line's room, kept by the thread: a search allocates it once, not per node.
    thread_local std::vector<typename L::Cell> tails;
    if (tails.size() < geo.side) tails.resize(geo.side);
    return removals(geo, grid, line, tails.data());
  }
}

template unsigned manhattan_distance(const Geometry&, const Grid&);
template unsigned manhattan_distance(const WideGeometry<std::uint16_t>&,
                                     const WideGrid<std::uint16_t>&);
template unsigned manhattan_distance(const WideGeometry<std::uint32_t>&,
                                     const WideGrid<std::uint32_t>&);
template unsigned line_removals(const Geometry&, const Grid&, unsigned);
template unsigned line_removals(const WideGeometry<std::uint16_t>&, const WideGrid<std::uint16_t>&,
                                unsigned);
template unsigned line_removals(const WideGeometry<std::uint32_t>&, const WideGrid<std::uint32_t>&,
                                unsigned);

}  // namespace korvane::solver::large
