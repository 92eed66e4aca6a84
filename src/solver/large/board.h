// The board as the large-side search keeps it: a byte per cell (up to 64 cells, sides 1 to 8),
// the cell of every tile and the blank's cell, changed in place by one blank move at a time.
// Geometry holds what depends on the side only: neighbours, rows and columns, and the
// transposition that maps the goal onto itself (cell (r, c) to (c, r), tile labels relabelled).
//
// Contract: geometry(side) for 1 <= side <= kLargestSide (a static table, no allocation).
// make_grid expects a checked board of such a side. Grid::slide expects a target cell that is a
// neighbour of the blank; it moves the tile there into the blank's cell and returns the tile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "src/solver/board.h"

namespace korvane::solver::large {

inline constexpr std::size_t kLargestSide = 8;
inline constexpr std::size_t kMaxCells = kLargestSide * kLargestSide;
inline constexpr std::uint8_t kNoCell = 0xFF;

// Where the blank goes. The reverse of d is 3 - d.
enum Dir : std::uint8_t { kUp = 0, kLeft = 1, kRight = 2, kDown = 3 };
inline constexpr char kDirLetter[4] = {'U', 'L', 'R', 'D'};
inline constexpr unsigned reverse(unsigned d) {
  return 3 - d;
}

struct Geometry {
  std::uint8_t side = 0;
  std::uint8_t cells = 0;
  std::uint8_t neighbor[kMaxCells][4] = {};  // kNoCell off the board
  std::uint8_t row[kMaxCells] = {};
  std::uint8_t col[kMaxCells] = {};
  std::uint8_t transpose[kMaxCells] = {};    // cell (r, c) -> (c, r)
  std::uint8_t goal[kMaxCells] = {};         // goal cell of each tile; the blank's is the last
  std::uint8_t mirror_tile[kMaxCells] = {};  // the tile whose goal is the transposed goal cell
};

namespace detail {
constexpr Geometry make_geometry(std::size_t side) {
  Geometry g;
  g.side = static_cast<std::uint8_t>(side);
  g.cells = static_cast<std::uint8_t>(side * side);
  for (std::size_t i = 0; i < side * side; ++i) {
    const std::size_t r = i / side, c = i % side;
    g.row[i] = static_cast<std::uint8_t>(r);
    g.col[i] = static_cast<std::uint8_t>(c);
    g.transpose[i] = static_cast<std::uint8_t>(c * side + r);
    g.neighbor[i][kUp] = r > 0 ? static_cast<std::uint8_t>(i - side) : kNoCell;
    g.neighbor[i][kDown] = r + 1 < side ? static_cast<std::uint8_t>(i + side) : kNoCell;
    g.neighbor[i][kLeft] = c > 0 ? static_cast<std::uint8_t>(i - 1) : kNoCell;
    g.neighbor[i][kRight] = c + 1 < side ? static_cast<std::uint8_t>(i + 1) : kNoCell;
  }
  if (side > 0) {
    g.goal[0] = static_cast<std::uint8_t>(side * side - 1);
    for (std::size_t t = 1; t < side * side; ++t) g.goal[t] = static_cast<std::uint8_t>(t - 1);
    // The blank's goal is the last cell, which transposes onto itself.
    for (std::size_t t = 1; t < side * side; ++t) {
      g.mirror_tile[t] = static_cast<std::uint8_t>(g.transpose[t - 1] + 1);
    }
  }
  return g;
}
constexpr std::array<Geometry, kLargestSide + 1> make_geometries() {
  std::array<Geometry, kLargestSide + 1> all{};
  for (std::size_t s = 0; s <= kLargestSide; ++s) all[s] = make_geometry(s);
  return all;
}
inline constexpr std::array<Geometry, kLargestSide + 1> kGeometries = make_geometries();
}  // namespace detail

inline const Geometry& geometry(std::size_t side) {
  return detail::kGeometries[side];
}

struct Grid {
  std::uint8_t cell[kMaxCells] = {};  // tile in each cell, 0 the blank
  std::uint8_t pos[kMaxCells] = {};   // cell of each tile, pos[0] the blank's
  // Moves the tile at `to` (a neighbour of the blank) into the blank's cell; returns the tile.
  std::uint8_t slide(std::uint8_t to) {
    const std::uint8_t from = pos[0];
    const std::uint8_t tile = cell[to];
    cell[from] = tile;
    pos[tile] = from;
    cell[to] = 0;
    pos[0] = to;
    return tile;
  }
  std::uint8_t blank() const { return pos[0]; }
};

Grid make_grid(const Board& board);

// Whether every tile is at its goal.
bool is_goal(const Geometry& geo, const Grid& grid);

}  // namespace korvane::solver::large
