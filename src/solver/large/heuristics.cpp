// The large-side search's tableless heuristics over a whole board.
#include "src/solver/large/heuristics.h"

namespace korvane::solver::large {

unsigned manhattan_distance(const Geometry& geo, const Grid& grid) {
  unsigned sum = 0;
  for (std::uint8_t t = 1; t < geo.cells; ++t) sum += tile_distance(geo, t, grid.pos[t]);
  return sum;
}

unsigned line_removals(const Geometry& geo, const Grid& grid, unsigned line) {
  const unsigned n = geo.side;
  const bool is_row = line < n;
  const unsigned index = is_row ? line : line - n;
  // Goal places along the line of the tiles whose goal is in it, in the order they stand.
  std::uint8_t tails[kLargestSide];
  unsigned kept = 0, count = 0;
  for (unsigned k = 0; k < n; ++k) {
    const unsigned cell = is_row ? index * n + k : k * n + index;
    const std::uint8_t tile = grid.cell[cell];
    if (tile == 0) continue;
    const std::uint8_t goal = geo.goal[tile];
    if ((is_row ? geo.row[goal] : geo.col[goal]) != index) continue;
    const std::uint8_t place = is_row ? geo.col[goal] : geo.row[goal];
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

}  // namespace korvane::solver::large
