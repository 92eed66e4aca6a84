// Admissible heuristics of the large search that need no tables, against the geometry's goal
// (any goal): Manhattan distance, and Manhattan distance with linear conflicts (in each row and
// each column, among the tiles whose goal is in that line, the fewest that must leave it so the
// others stand in the order of their goal cells along it; two moves for each), in every layout
// of board.h.
//
// Every heuristic of the search has the same shape, updated per move without allocation:
//   Layout                      the board layout it works on (board.h)
//   init(grid) -> h             the value of a whole board
//   eval(grid, tile, from, to)  the child's value after `tile` moved from `from` to `to` (the
//                               grid already shows the move); value(e) reads it
//   finish(e)                   completes e (eval may only start the work, such as loads)
//   commit(e) -> saved          make the child's value current
//   revert(e, saved)            go back to the parent's
// Contract: the grid belongs to the geometry the heuristic was made for; h is 0 only at the goal.
// A wide heuristic allocates its lines' counts when made (copies reuse their room); its values
// fit its layout's Depth on the boards the search accepts (search.h refuses larger ones).
#ifndef KORVANE_SOLVER_LARGE_HEURISTICS_H_
#define KORVANE_SOLVER_LARGE_HEURISTICS_H_

#include <cstdint>
#include <span>
#include <type_traits>

#include "src/common/shape.h"
#include "src/solver/large/board.h"

namespace korvane::solver::large {

// Differences of cells, rows and heuristic values: int where they fit, as the compact layout has
// always computed them.
template <class L>
using Signed = std::conditional_t<L::kCompact, int, long long>;

template <class L>
unsigned tile_distance(const BasicGeometry<L>& geo, typename L::Cell tile, typename L::Cell cell) {
  using S = Signed<L>;
  const typename L::Cell goal = geo.goal[tile];
  const S dr = S(geo.row[cell]) - S(geo.row[goal]);
  const S dc = S(geo.col[cell]) - S(geo.col[goal]);
  return static_cast<unsigned>((dr < 0 ? -dr : dr) + (dc < 0 ? -dc : dc));
}

template <class L>
unsigned manhattan_distance(const BasicGeometry<L>& geo, const BasicGrid<L>& grid);

// Tiles that must leave line `line` (rows 0..rows-1, then columns rows..rows+cols-1) so the
// remaining tiles of that line, all with their goal in it, are in goal order.
template <class L>
unsigned line_removals(const BasicGeometry<L>& geo, const BasicGrid<L>& grid, unsigned line);

// Manhattan distance, and with `conflicts` linear conflicts too, of checked cells against a goal
// (empty: the standard one) straight from the cells, without a geometry: the bound of a board too
// large to make one for. Saturates at UINT_MAX, which stays a lower bound.
unsigned board_bound(common::Shape shape, std::span<const std::uint32_t> cells,
                     std::span<const std::uint32_t> goal, bool conflicts);

template <class L>
class BasicManhattan {
 public:
  using Layout = L;
  using Cell = typename L::Cell;
  using Depth = typename L::Depth;
  struct Eval {
    Depth h;
  };
  explicit BasicManhattan(const BasicGeometry<L>& geo) : geo_(&geo) {}
  unsigned init(const BasicGrid<L>& grid) { return h_ = manhattan_distance(*geo_, grid); }
  Eval eval(const BasicGrid<L>&, Cell tile, Cell from, Cell to) const {
    return {
        static_cast<Depth>(h_ + tile_distance(*geo_, tile, to) - tile_distance(*geo_, tile, from))};
  }
  static void finish(Eval&) {}
  static unsigned value(const Eval& e) { return e.h; }
  struct Saved {
    Depth h;
  };
  Saved commit(const Eval& e) {
    const Saved s{static_cast<Depth>(h_)};
    h_ = e.h;
    return s;
  }
  void revert(const Eval&, const Saved& s) { h_ = s.h; }
  unsigned h() const { return h_; }

 private:
  const BasicGeometry<L>* geo_;
  unsigned h_ = 0;
};

template <class L>
class BasicLinearConflict {
 public:
  using Layout = L;
  using Cell = typename L::Cell;
  using Depth = typename L::Depth;
  using Line = typename L::Line;
  using Count = Cell;  // tiles taken out of one line: at most its length
  struct Eval {
    Depth h;
    Depth md;
    Line line[2];      // the two lines the move changes
    Count removed[2];  // their new counts
  };
  explicit BasicLinearConflict(const BasicGeometry<L>& geo) : geo_(&geo) {
    size_to(removed_, geo.lines);
  }
  unsigned init(const BasicGrid<L>& grid) {
    md_ = manhattan_distance(*geo_, grid);
    unsigned sum = 0;
    for (unsigned l = 0; l < geo_->lines; ++l) {
      removed_[l] = static_cast<Count>(line_removals(*geo_, grid, l));
      sum += removed_[l];
    }
    return h_ = md_ + 2 * sum;
  }
  Eval eval(const BasicGrid<L>& grid, Cell tile, Cell from, Cell to) const {
    Eval e;
    const unsigned md = md_ + tile_distance(*geo_, tile, to) - tile_distance(*geo_, tile, from);
    // A vertical move changes the rows it leaves and enters, a horizontal one the columns;
    // the order of the tiles in the line it moves along stays the same.
    if (geo_->col[from] == geo_->col[to]) {
      e.line[0] = geo_->row[from];
      e.line[1] = geo_->row[to];
    } else {
      e.line[0] = static_cast<Line>(geo_->rows + geo_->col[from]);
      e.line[1] = static_cast<Line>(geo_->rows + geo_->col[to]);
    }
    e.removed[0] = static_cast<Count>(line_removals(*geo_, grid, e.line[0]));
    e.removed[1] = static_cast<Count>(line_removals(*geo_, grid, e.line[1]));
    using S = Signed<L>;
    const S diff =
        S(e.removed[0]) + S(e.removed[1]) - S(removed_[e.line[0]]) - S(removed_[e.line[1]]);
    e.md = static_cast<Depth>(md);
    e.h = static_cast<Depth>(S(h_) + S(md) - S(md_) + 2 * diff);
    return e;
  }
  static void finish(Eval&) {}
  static unsigned value(const Eval& e) { return e.h; }
  struct Saved {
    Depth h, md;
    Count removed[2];
  };
  Saved commit(const Eval& e) {
    Saved s{static_cast<Depth>(h_),
            static_cast<Depth>(md_),
            {removed_[e.line[0]], removed_[e.line[1]]}};
    h_ = e.h;
    md_ = e.md;
    removed_[e.line[0]] = e.removed[0];
    removed_[e.line[1]] = e.removed[1];
    return s;
  }
  void revert(const Eval& e, const Saved& s) {
    h_ = s.h;
    md_ = s.md;
    removed_[e.line[1]] = s.removed[1];
    removed_[e.line[0]] = s.removed[0];
  }
  unsigned h() const { return h_; }

 private:
  const BasicGeometry<L>* geo_;
  unsigned h_ = 0;
  unsigned md_ = 0;
  typename L::template PerLine<Count> removed_{};
};

using ManhattanHeuristic = BasicManhattan<CompactLayout>;
using LinearConflictHeuristic = BasicLinearConflict<CompactLayout>;

}  // namespace korvane::solver::large

#endif  // KORVANE_SOLVER_LARGE_HEURISTICS_H_
