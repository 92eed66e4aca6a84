// The large search's tableless heuristics over a whole board, in every layout.
#include "src/solver/large/heuristics.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "src/solver/heuristics.h"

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
  const std::size_t rows = geo.rows, cols = geo.cols;
  const bool is_row = line < rows;
  const std::size_t index = is_row ? line : line - rows;
  const std::size_t n = is_row ? cols : rows;
  // Goal places along the line of the tiles whose goal is in it, in the order they stand.
  unsigned kept = 0, count = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t cell = is_row ? index * cols + k : k * cols + index;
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
    typename L::Cell tails[kMaxCells];
    return removals(geo, grid, line, tails);
  } else {
    // A wide line's room, kept by the thread: a search allocates it once, not per node.
    thread_local std::vector<typename L::Cell> tails;
    const std::size_t longest = std::max<std::size_t>(geo.rows, geo.cols);
    if (tails.size() < longest) tails.resize(longest);
    return removals(geo, grid, line, tails.data());
  }
}

unsigned board_bound(common::Shape shape, std::span<const std::uint32_t> cells,
                     std::span<const std::uint32_t> goal, bool conflicts) {
  const std::size_t n = shape.cells(), rows = shape.rows, cols = shape.cols;
  if (cells.size() != n || (!goal.empty() && goal.size() != n)) return 0;
  std::vector<std::uint32_t> goal_of;  // of each tile, for a goal given as a board
  if (!goal.empty()) {
    goal_of.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      if (goal[i] < n) goal_of[goal[i]] = static_cast<std::uint32_t>(i);
    }
  }
  // The goal cell of tile v (1 .. n-1).
  const auto goal_cell = [&](std::uint32_t v) -> std::size_t {
    return goal.empty() ? v - 1 : goal_of[v];
  };
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t v = cells[i];
    if (v == 0 || v >= n) continue;
    const std::size_t g = goal_cell(v);
    const std::size_t r = i / cols, c = i % cols, gr = g / cols, gc = g % cols;
    sum += (r > gr ? r - gr : gr - r) + (c > gc ? c - gc : gc - c);
  }
  if (conflicts) {
    // Per line, the goal places along it of the tiles whose goal is in it, in board order.
    std::vector<std::uint32_t> line;
    line.reserve(std::max(rows, cols));
    for (std::size_t l = 0; l < rows + cols; ++l) {
      const bool is_row = l < rows;
      const std::size_t index = is_row ? l : l - rows;
      line.clear();
      for (std::size_t k = 0; k < (is_row ? cols : rows); ++k) {
        const std::uint32_t v = cells[is_row ? index * cols + k : k * cols + index];
        if (v == 0 || v >= n) continue;
        const std::size_t g = goal_cell(v);
        if ((is_row ? g / cols : g % cols) != index) continue;
        line.push_back(static_cast<std::uint32_t>(is_row ? g % cols : g / cols));
      }
      sum += solver::line_conflict_penalty(line);
    }
  }
  return sum > UINT_MAX ? UINT_MAX : static_cast<unsigned>(sum);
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
