// The shape of a board: `rows` rows of `cols` cells, stored in row order. Boards of every shape
// share the goal layout of board_rules.h.
#ifndef KORVANE_COMMON_SHAPE_H_
#define KORVANE_COMMON_SHAPE_H_

#include <cstddef>

namespace korvane::common {

struct Shape {
  std::size_t rows = 0;
  std::size_t cols = 0;

  constexpr std::size_t cells() const { return rows * cols; }
  constexpr bool square() const { return rows == cols; }
  // A single row or column: the blank slides along it and the tiles keep their order.
  constexpr bool line() const { return rows == 1 || cols == 1; }
  constexpr std::size_t row_of(std::size_t cell) const { return cell / cols; }
  constexpr std::size_t col_of(std::size_t cell) const { return cell % cols; }
  friend constexpr bool operator==(const Shape&, const Shape&) = default;
};

}  // namespace korvane::common

#endif  // KORVANE_COMMON_SHAPE_H_
