// The board as the large-side search keeps it, in one of two layouts:
// - compact, sides 1 to kLargestSide (8): a byte per cell in fixed arrays of 64 cells, with a
//   static table of every side's geometry; the layout the search of sides 5 to 8 is tuned on;
// - wide, sides above 8 up to the solver's kMaxSide: cells of 16 bits (sides up to 255) or 32
//   bits, in arrays allocated once per search (WideLayout<C>).
// A grid holds the tile in every cell and the cell of every tile, changed in place by one blank
// move at a time. A geometry holds what depends on the side only: neighbours, rows and columns,
// and the transposition that maps the goal onto itself (cell (r, c) to (c, r), tile labels
// relabelled).
//
// Contract: geometry(side) for 1 <= side <= kLargestSide (a static table, no allocation);
// make_geometry<L>(side) and make_grid<L>(board) size the wide arrays (std::bad_alloc
// propagates). make_grid expects a checked board of a side its layout holds. Grid::slide expects
// a target cell that is a neighbour of the blank; it moves the tile there into the blank's cell
// and returns the tile.
#ifndef KORVANE_SOLVER_LARGE_BOARD_H_
#define KORVANE_SOLVER_LARGE_BOARD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "src/solver/board.h"

namespace korvane::solver::large {

inline constexpr std::size_t kLargestSide = 8;  // of the compact layout
inline constexpr std::size_t kMaxCells = kLargestSide * kLargestSide;
inline constexpr std::uint8_t kNoCell = 0xFF;

// Sides up to this hold their cells in 16 bits in the wide layout, larger ones in 32.
inline constexpr std::size_t kLargestShortSide = 255;

// The compact layout's arrays are plain C arrays: the search's inner loops run measurably faster
// over them than over std::array.
struct CompactLayout {
  using Cell = std::uint8_t;    // a cell, a tile, the side and the cell count
  using Depth = std::uint16_t;  // path lengths and heuristic values
  using Line = std::uint8_t;    // rows, then columns: 2 x side of them
  template <class T>
  using PerCell = T[kMaxCells];
  template <class T>
  using PerLine = T[2 * kLargestSide];
  using Neighbors = Cell[kMaxCells][4];
  static constexpr Cell kNoCell = large::kNoCell;
  static constexpr bool kCompact = true;
};

template <class C>
struct WideLayout {
  using Cell = C;
  using Depth = std::uint32_t;
  using Line = std::uint32_t;
  template <class T>
  using PerCell = std::vector<T>;
  template <class T>
  using PerLine = std::vector<T>;
  using Neighbors = std::vector<std::array<Cell, 4>>;
  // Above every cell of the largest side the layout holds.
  static constexpr Cell kNoCell = std::numeric_limits<C>::max();
  static constexpr bool kCompact = false;
};

// Room for n values: a vector is sized now; a fixed array has room for every compact side.
template <class A>
constexpr void size_to(A& a, std::size_t n) {
  if constexpr (requires { a.resize(n); }) a.resize(n);
}

// Where the blank goes. The reverse of d is 3 - d.
enum Dir : std::uint8_t { kUp = 0, kLeft = 1, kRight = 2, kDown = 3 };
inline constexpr char kDirLetter[4] = {'U', 'L', 'R', 'D'};
inline constexpr unsigned reverse(unsigned d) {
  return 3 - d;
}

template <class L>
struct BasicGeometry {
  using Layout = L;
  using Cell = typename L::Cell;
  template <class T>
  using PerCell = typename L::template PerCell<T>;
  Cell side = 0;
  Cell cells = 0;
  typename L::Neighbors neighbor{};  // of each cell by direction; kNoCell off the board
  PerCell<Cell> row{};
  PerCell<Cell> col{};
  PerCell<Cell> transpose{};    // cell (r, c) -> (c, r)
  PerCell<Cell> goal{};         // goal cell of each tile; the blank's is the last
  PerCell<Cell> mirror_tile{};  // the tile whose goal is the transposed goal cell
};

template <class L>
constexpr BasicGeometry<L> make_geometry(std::size_t side) {
  using Cell = typename L::Cell;
  using Geo = BasicGeometry<L>;
  Geo g;
  const std::size_t n = side * side;
  for (auto* a : {&g.row, &g.col, &g.transpose, &g.goal, &g.mirror_tile}) size_to(*a, n);
  size_to(g.neighbor, n);
  g.side = static_cast<Cell>(side);
  g.cells = static_cast<Cell>(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = i / side, c = i % side;
    g.row[i] = static_cast<Cell>(r);
    g.col[i] = static_cast<Cell>(c);
    g.transpose[i] = static_cast<Cell>(c * side + r);
    g.neighbor[i][kUp] = r > 0 ? static_cast<Cell>(i - side) : L::kNoCell;
    g.neighbor[i][kDown] = r + 1 < side ? static_cast<Cell>(i + side) : L::kNoCell;
    g.neighbor[i][kLeft] = c > 0 ? static_cast<Cell>(i - 1) : L::kNoCell;
    g.neighbor[i][kRight] = c + 1 < side ? static_cast<Cell>(i + 1) : L::kNoCell;
  }
  if (side > 0) {
    g.goal[0] = static_cast<Cell>(n - 1);
    for (std::size_t t = 1; t < n; ++t) g.goal[t] = static_cast<Cell>(t - 1);
    // The blank's goal is the last cell, which transposes onto itself.
    for (std::size_t t = 1; t < n; ++t)
      g.mirror_tile[t] = static_cast<Cell>(g.transpose[t - 1] + 1);
  }
  return g;
}

using Geometry = BasicGeometry<CompactLayout>;
template <class C>
using WideGeometry = BasicGeometry<WideLayout<C>>;

namespace detail {
constexpr std::array<Geometry, kLargestSide + 1> make_geometries() {
  std::array<Geometry, kLargestSide + 1> all{};
  for (std::size_t s = 0; s <= kLargestSide; ++s) all[s] = make_geometry<CompactLayout>(s);
  return all;
}
inline constexpr std::array<Geometry, kLargestSide + 1> kGeometries = make_geometries();
}  // namespace detail

inline const Geometry& geometry(std::size_t side) {
  return detail::kGeometries[side];
}

template <class L>
struct BasicGrid {
  using Cell = typename L::Cell;
  typename L::template PerCell<Cell> cell{};  // tile in each cell, 0 the blank
  typename L::template PerCell<Cell> pos{};   // cell of each tile, pos[0] the blank's
  // Moves the tile at `to` (a neighbour of the blank) into the blank's cell; returns the tile.
  Cell slide(Cell to) {
    const Cell from = pos[0];
    const Cell tile = cell[to];
    cell[from] = tile;
    pos[tile] = from;
    cell[to] = 0;
    pos[0] = to;
    return tile;
  }
  Cell blank() const { return pos[0]; }
};

using Grid = BasicGrid<CompactLayout>;
template <class C>
using WideGrid = BasicGrid<WideLayout<C>>;

template <class L>
BasicGrid<L> make_grid(const Board& board);
inline Grid make_grid(const Board& board) {
  return make_grid<CompactLayout>(board);
}

// Whether every tile is at its goal.
template <class L>
bool is_goal(const BasicGeometry<L>& geo, const BasicGrid<L>& grid);

}  // namespace korvane::solver::large

#endif  // KORVANE_SOLVER_LARGE_BOARD_H_
