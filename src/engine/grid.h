// Grid: a square table of signed 32-bit tile numbers stored as a list of rows, row 0 at the top.
#ifndef KORVANE_ENGINE_GRID_H_
#define KORVANE_ENGINE_GRID_H_

#include <cstdint>
#include <source_location>
#include <vector>

#include "src/engine/fault.h"

namespace korvane::engine {

using Cell = std::int32_t;
using Row = std::vector<Cell>;
using Grid = std::vector<Row>;

// Checked element access: an index outside the container is a bounds fault.
inline Row& row_at(Grid& grid, std::uint64_t r,
                   std::source_location where = std::source_location::current()) {
  check_index(grid.size(), r, where);
  return grid[static_cast<std::size_t>(r)];
}
inline const Row& row_at(const Grid& grid, std::uint64_t r,
                         std::source_location where = std::source_location::current()) {
  check_index(grid.size(), r, where);
  return grid[static_cast<std::size_t>(r)];
}
inline Cell& cell_at(Row& row, std::uint64_t c,
                     std::source_location where = std::source_location::current()) {
  check_index(row.size(), c, where);
  return row[static_cast<std::size_t>(c)];
}

}  // namespace korvane::engine

#endif  // KORVANE_ENGINE_GRID_H_
