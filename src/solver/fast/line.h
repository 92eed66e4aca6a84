// Placing one line of the fast solver's board: row top_ from column left_ to its end (a column on
// the transposed view), tile by tile (tile.h), the last two together through the corner window
// at the line's end.
//
// Contract: the line's region is the top row (or left column) of the region still to solve, at
// least two cells long, with at least two rows of the region below it; its cells end locked.
#ifndef KORVANE_SOLVER_FAST_LINE_H_
#define KORVANE_SOLVER_FAST_LINE_H_

#include <cstdint>

#include "src/solver/fast/tile.h"

namespace korvane::solver::fast {

class LinePlacer : public TileMover {
 protected:
  using TileMover::TileMover;

  // Places row top_ from column left_ to the end: tile by tile, then the last two together.
  template <bool T>
  void place_line();

 private:
  // The corner window of the line's end: its last two cells and the cells below them in the
  // next two rows, three columns wide (two on a line of two).
  //   w0 w1        (top,   end-2) (top,   end-1)
  //   w2 w3 w4     (top+1, end-3) ...
  //   w5 w6 w7     (top+2, end-3) ...
  template <bool T>
  int window_width() const;
  template <bool T>
  Pt window_cell(int i) const;
  template <bool T>
  int window_index(Pt p) const;
  // The line's last two tiles, through the corner window.
  template <bool T>
  void place_pair();
  // The blank into the window (tiles a and b held where they are): false when they wall it out.
  template <bool T>
  bool blank_into_window(std::uint32_t a, std::uint32_t b);
  // Shortest way, moving the blank inside the window only, to both tiles on their cells.
  template <bool T>
  void finish_pair(std::uint32_t a, std::uint32_t b);
};

}  // namespace korvane::solver::fast

#endif  // KORVANE_SOLVER_FAST_LINE_H_
