// Routes of the fast solver's blank through the free cells of its board (grid.h): the shortest of
// a few paths of two or three straight segments, else a breadth-first search.
//
// Contract: routes never cross a locked cell; they allocate only the search's scratch, once.
#ifndef KORVANE_SOLVER_FAST_ROUTE_H_
#define KORVANE_SOLVER_FAST_ROUTE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/solver/fast/grid.h"

namespace korvane::solver::fast {

class Router : public Grid {
 protected:
  using Grid::Grid;

  // Moves the blank to `to` through free cells: the shortest of a few paths of two or three
  // straight segments, else a breadth-first search. False when `to` cannot be reached.
  template <bool T>
  bool route(Pt to);

 private:
  // Whether the straight segment after `a` up to and including `b` is free.
  template <bool T>
  bool segment_free(Pt a, Pt b) const;
  // The route's breadth-first search, on the lock grid.
  template <bool T>
  bool route_search(Pt to);
  // The shifts of the tiles the blank moves going straight from `a` to `b` (a free segment of a
  // row or a column on the board): each slides one cell back toward a.
  template <bool T>
  int segment_shift(Pt a, Pt b) const;

  // Scratch of the breadth-first route, reused.
  std::vector<std::uint32_t> seen_;
  std::vector<std::uint8_t> via_;
  std::vector<std::ptrdiff_t> queue_;
  std::vector<int> trail_;
  std::uint32_t epoch_ = 0;
};

}  // namespace korvane::solver::fast

#endif  // KORVANE_SOLVER_FAST_ROUTE_H_
