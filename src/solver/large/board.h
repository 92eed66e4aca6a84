// The board as the large search keeps it, for boards of any shape (rows x cols) and any goal, in
// one of two layouts:
// - compact, up to kMaxCells (64) cells of any shape: a byte per cell in fixed arrays of 64
//   cells; the layout the search of sides 5 to 8 is tuned on;
// - wide, above 64 cells: cells of 16 bits (fewer than 65535 cells) or 32 bits, in arrays
//   allocated once per search (WideLayout<C>).
// A grid holds the tile in every cell and the cell of every tile, changed in place by one blank
// move at a time. A geometry holds what depends on the shape and the goal only: neighbours, the
// row and column of every cell, the goal cell of every tile, and, where it maps the goal onto
// itself (a square whose blank's goal is on the diagonal, the standard goal among them), the
// transposition (cell (r, c) to (c, r), tile labels relabelled; compact layout only). Lines are the
// rows, then the columns: rows + cols of them.
//
// Contract: geometry(side) for 1 <= side <= kLargestSide is the square's with the standard goal
// (a static table, no allocation); make_geometry<L>(shape, goal) makes any other (rows, cols >= 1,
// the cells within the layout; `goal` empty for the standard goal, else a permutation of the
// shape's cells), sizing the wide arrays (std::bad_alloc propagates). make_grid expects checked
// cells of a shape its layout holds. Grid::slide expects a target cell that is a neighbour of the
// blank; it moves the tile there into the blank's cell and returns the tile.
#ifndef KORVANE_SOLVER_LARGE_BOARD_H_
#define KORVANE_SOLVER_LARGE_BOARD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "src/common/shape.h"

namespace korvane::solver::large {

inline constexpr std::size_t kLargestSide = 8;  // of the squares in the compact layout
inline constexpr std::size_t kMaxCells = kLargestSide * kLargestSide;
// Rows and columns of a compact board: at most 65, on a single row or column of 64 cells.
inline constexpr std::size_t kMaxLines = kMaxCells + 1;
inline constexpr std::uint8_t kNoCell = 0xFF;

// Boards of fewer cells than this hold them in 16 bits in the wide layout, larger ones in 32.
inline constexpr std::size_t kShortCellsBelow = 0xFFFF;

// The compact layout's arrays are plain C arrays: the search's inner loops run measurably faster
// over them than over std::array.
struct CompactLayout {
  using Cell = std::uint8_t;    // a cell, a tile, a row, a column and the cell count
  using Depth = std::uint16_t;  // path lengths and heuristic values
  using Line = std::uint8_t;    // rows, then columns
  template <class T>
  using PerCell = T[kMaxCells];
  template <class T>
  using PerLine = T[kMaxLines];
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
  // Above every cell of the largest board the layout holds.
  static constexpr Cell kNoCell = std::numeric_limits<C>::max();
  static constexpr bool kCompact = false;
};

// Room for n values: a vector is sized now; a fixed array has room for every compact board.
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
  using Line = typename L::Line;
  template <class T>
  using PerCell = typename L::template PerCell<T>;
  Cell rows = 0;
  Cell cols = 0;
  Cell cells = 0;
  Line lines = 0;  // rows + cols
  bool standard_goal = true;
  bool mirrored = false;             // whether transpose and mirror_tile are set
  typename L::Neighbors neighbor{};  // of each cell by direction; kNoCell off the board
  PerCell<Cell> row{};
  PerCell<Cell> col{};
  PerCell<Cell> goal{};         // goal cell of each tile, the blank's at 0
  PerCell<Cell> transpose{};    // cell (r, c) -> (c, r)
  PerCell<Cell> mirror_tile{};  // the tile whose goal is the transposed goal cell
  common::Shape shape() const { return {rows, cols}; }
};

template <class L>
constexpr BasicGeometry<L> make_geometry(common::Shape shape,
                                         std::span<const std::uint32_t> goal = {}) {
  using Cell = typename L::Cell;
  BasicGeometry<L> g;
  const std::size_t rows = shape.rows, cols = shape.cols, n = shape.cells();
  for (auto* a : {&g.row, &g.col, &g.goal}) size_to(*a, n);
  size_to(g.neighbor, n);
  g.rows = static_cast<Cell>(rows);
  g.cols = static_cast<Cell>(cols);
  g.cells = static_cast<Cell>(n);
  g.lines = static_cast<typename L::Line>(rows + cols);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = i / cols, c = i % cols;
    g.row[i] = static_cast<Cell>(r);
    g.col[i] = static_cast<Cell>(c);
    g.neighbor[i][kUp] = r > 0 ? static_cast<Cell>(i - cols) : L::kNoCell;
    g.neighbor[i][kDown] = r + 1 < rows ? static_cast<Cell>(i + cols) : L::kNoCell;
    g.neighbor[i][kLeft] = c > 0 ? static_cast<Cell>(i - 1) : L::kNoCell;
    g.neighbor[i][kRight] = c + 1 < cols ? static_cast<Cell>(i + 1) : L::kNoCell;
  }
  if (n == 0) return g;
  if (goal.empty()) {
    g.goal[0] = static_cast<Cell>(n - 1);
    for (std::size_t t = 1; t < n; ++t) g.goal[t] = static_cast<Cell>(t - 1);
  } else {
    for (std::size_t i = 0; i < n && i < goal.size(); ++i) {
      if (goal[i] < n) g.goal[goal[i]] = static_cast<Cell>(i);
    }
    g.standard_goal = g.goal[0] == n - 1;
    for (std::size_t t = 1; t < n && g.standard_goal; ++t) g.standard_goal = g.goal[t] == t - 1;
  }
  // The transposition maps the goal onto itself, tiles relabelled, when it keeps the blank's
  // goal cell: on a square, a cell of the diagonal. Only the compact layout's pattern tables
  // look it up.
  const std::size_t blank_goal = g.goal[0];
  if (L::kCompact && rows == cols && blank_goal / cols == blank_goal % cols) {
    g.mirrored = true;
    size_to(g.transpose, n);
    size_to(g.mirror_tile, n);
    typename BasicGeometry<L>::template PerCell<Cell> tile_at{};
    size_to(tile_at, n);
    for (std::size_t t = 0; t < n; ++t) tile_at[g.goal[t]] = static_cast<Cell>(t);
    for (std::size_t i = 0; i < n; ++i) {
      g.transpose[i] = static_cast<Cell>((i % cols) * cols + i / cols);
    }
    for (std::size_t t = 0; t < n; ++t) g.mirror_tile[t] = tile_at[g.transpose[g.goal[t]]];
  }
  return g;
}

template <class L>
constexpr BasicGeometry<L> make_geometry(std::size_t side) {
  return make_geometry<L>(common::Shape{side, side});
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

// The square's, with the standard goal.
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

// The grid of checked cells (a permutation of 0 .. cells.size() - 1).
template <class L>
BasicGrid<L> make_grid(std::span<const std::uint32_t> cells);
inline Grid make_grid(std::span<const std::uint32_t> cells) {
  return make_grid<CompactLayout>(cells);
}

// Whether every tile is at its goal.
template <class L>
bool is_goal(const BasicGeometry<L>& geo, const BasicGrid<L>& grid);

}  // namespace korvane::solver::large

#endif  // KORVANE_SOLVER_LARGE_BOARD_H_
