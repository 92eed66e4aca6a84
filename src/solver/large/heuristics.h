// Admissible heuristics of the large-side search that need no tables: Manhattan distance, and
// Manhattan distance with linear conflicts (in each row and each column, the fewest tiles that
// must leave the line so the others can pass each other; two moves for each).
//
// Every heuristic of the search has the same shape, updated per move without allocation:
//   init(grid) -> h             the value of a whole board
//   eval(grid, tile, from, to)  the child's value after `tile` moved from `from` to `to` (the
//                               grid already shows the move); value(e) reads it
//   finish(e)                   completes e (eval may only start the work, such as loads)
//   commit(e) -> saved          make the child's value current
//   revert(e, saved)            go back to the parent's
// Contract: the grid belongs to the geometry the heuristic was made for; h is 0 only at the goal.
#pragma once

#include <cstdint>

#include "src/solver/large/board.h"

namespace korvane::solver::large {

inline unsigned tile_distance(const Geometry& geo, std::uint8_t tile, std::uint8_t cell) {
  const std::uint8_t goal = geo.goal[tile];
  const int dr = int(geo.row[cell]) - int(geo.row[goal]);
  const int dc = int(geo.col[cell]) - int(geo.col[goal]);
  return static_cast<unsigned>((dr < 0 ? -dr : dr) + (dc < 0 ? -dc : dc));
}

unsigned manhattan_distance(const Geometry& geo, const Grid& grid);

// Tiles that must leave line `line` (rows 0..side-1, then columns side..2*side-1) so the
// remaining tiles of that line, all with their goal in it, are in goal order.
unsigned line_removals(const Geometry& geo, const Grid& grid, unsigned line);

class ManhattanHeuristic {
 public:
  struct Eval {
    std::uint16_t h;
  };
  explicit ManhattanHeuristic(const Geometry& geo) : geo_(&geo) {}
  unsigned init(const Grid& grid) { return h_ = manhattan_distance(*geo_, grid); }
  Eval eval(const Grid&, std::uint8_t tile, std::uint8_t from, std::uint8_t to) const {
    return {static_cast<std::uint16_t>(h_ + tile_distance(*geo_, tile, to) -
                                       tile_distance(*geo_, tile, from))};
  }
  static void finish(Eval&) {}
  static unsigned value(const Eval& e) { return e.h; }
  struct Saved {
    std::uint16_t h;
  };
  Saved commit(const Eval& e) {
    const Saved s{static_cast<std::uint16_t>(h_)};
    h_ = e.h;
    return s;
  }
  void revert(const Eval&, const Saved& s) { h_ = s.h; }
  unsigned h() const { return h_; }

 private:
  const Geometry* geo_;
  unsigned h_ = 0;
};

class LinearConflictHeuristic {
 public:
  struct Eval {
    std::uint16_t h;
    std::uint16_t md;
    std::uint8_t line[2];     // the two lines the move changes
    std::uint8_t removed[2];  // their new counts
  };
  explicit LinearConflictHeuristic(const Geometry& geo) : geo_(&geo) {}
  unsigned init(const Grid& grid) {
    md_ = manhattan_distance(*geo_, grid);
    unsigned sum = 0;
    for (unsigned l = 0; l < 2u * geo_->side; ++l) {
      removed_[l] = static_cast<std::uint8_t>(line_removals(*geo_, grid, l));
      sum += removed_[l];
    }
    return h_ = md_ + 2 * sum;
  }
  Eval eval(const Grid& grid, std::uint8_t tile, std::uint8_t from, std::uint8_t to) const {
    Eval e;
    const unsigned md = md_ + tile_distance(*geo_, tile, to) - tile_distance(*geo_, tile, from);
    // A vertical move changes the rows it leaves and enters, a horizontal one the columns;
    // the order of the tiles in the line it moves along stays the same.
    if (geo_->col[from] == geo_->col[to]) {
      e.line[0] = geo_->row[from];
      e.line[1] = geo_->row[to];
    } else {
      e.line[0] = static_cast<std::uint8_t>(geo_->side + geo_->col[from]);
      e.line[1] = static_cast<std::uint8_t>(geo_->side + geo_->col[to]);
    }
    e.removed[0] = static_cast<std::uint8_t>(line_removals(*geo_, grid, e.line[0]));
    e.removed[1] = static_cast<std::uint8_t>(line_removals(*geo_, grid, e.line[1]));
    const int diff =
        int(e.removed[0]) + int(e.removed[1]) - int(removed_[e.line[0]]) - int(removed_[e.line[1]]);
    e.md = static_cast<std::uint16_t>(md);
    e.h = static_cast<std::uint16_t>(int(h_) + int(md) - int(md_) + 2 * diff);
    return e;
  }
  static void finish(Eval&) {}
  static unsigned value(const Eval& e) { return e.h; }
  struct Saved {
    std::uint16_t h, md;
    std::uint8_t removed[2];
  };
  Saved commit(const Eval& e) {
    Saved s{static_cast<std::uint16_t>(h_),
            static_cast<std::uint16_t>(md_),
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
  const Geometry* geo_;
  unsigned h_ = 0;
  unsigned md_ = 0;
  std::uint8_t removed_[2 * kLargestSide] = {};
};

}  // namespace korvane::solver::large
