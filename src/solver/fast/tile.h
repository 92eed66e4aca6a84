// Moving one tile of the fast solver's board to its cell: the blank routed in front of it
// (route.h), then the tile glided step by step, each step a turn (the blank 2 moves round a
// corner) or straight on (4 moves round a side), priced by its moves, by the distance it adds to
// or takes from the other tiles it moves, and by the turns it leaves for the rest of the way.
//
// Contract: the tile's cell and the goal are in the region still to solve; a tile that cannot
// move on is a fault (std::logic_error).
#ifndef KORVANE_SOLVER_FAST_TILE_H_
#define KORVANE_SOLVER_FAST_TILE_H_

#include <cstddef>
#include <cstdint>

#include "src/solver/fast/route.h"

namespace korvane::solver::fast {

class TileMover : public Router {
 protected:
  TileMover(std::size_t rows, std::size_t cols, std::span<const std::uint32_t> cells, Emitter& out);

  // Slides `tile` to `goal`, each step toward it. After the first step the blank is right
  // behind the tile, and the next step is either a turn (the blank 2 moves round a corner) or
  // straight on (4 moves round a side): each is priced by its moves, the distance it adds to
  // or takes from the other tiles it moves, and the turns it leaves for the rest of the way.
  template <bool T>
  void move_tile(std::uint32_t tile, Pt goal);

 private:
  // Where a tile is while it glides: its logical cell, its cell and lock indices, the blank
  // right behind it after its last step.
  struct Glider {
    Pt p, blank;
    std::ptrdiff_t at, lat;
    int last;
  };

  // The steps of `tile` (the blank right behind it after a step in direction `last`) toward
  // `goal`, while the blank can go round it. Works on cell and lock indices, applies each step
  // as a rotation of its cells and emits its letters whole. Returns at the goal or when no
  // step round the tile is free.
  template <bool T>
  void glide(std::uint32_t tile, Pt& p, Pt goal, int& last);
  // One step of a gliding tile whose last step was vertical (V) or horizontal: straight on
  // (round a side of the tile) or a turn (round its corner) toward the goal. Where both are
  // free, each is priced by its moves (4 or 2), the distance it adds to or takes from the other
  // tiles it moves, less twice the turns it leaves for the rest of the way; the vertical one
  // first on a tie. False when neither is free.
  template <bool T, bool V>
  [[gnu::always_inline]] bool glide_step(std::uint32_t tile, Glider& g, Pt goal,
                                         const std::ptrdiff_t* cd, const std::ptrdiff_t* ld);

  // Straight on round side s, the tile on cell `at` (coordinates pa along, pc across its last
  // step l): 4 moves and the shifts of the four tiles the blank moves.
  template <bool AlongRows>
  [[gnu::always_inline]] int straight_price(std::ptrdiff_t at, const std::ptrdiff_t* cd, int l,
                                            int s, int pa, int pc) const {
    const std::uint32_t* const cell = cell_.data();
    const bool out = (s & 1) != 0, returns = (l & 1) == 0;
    const int ss = out ? 1 : -1, sl = returns ? -1 : 1;
    return 4 + shift_value<!AlongRows>(cell[at - cd[l] + cd[s]], pc + ss, !out) +
           shift_value<AlongRows>(cell[at + cd[s]], pa, returns) +
           shift_value<AlongRows>(cell[at + cd[l] + cd[s]], pa + sl, returns) +
           shift_value<!AlongRows>(cell[at + cd[l]], pc, out);
  }

  // The letters of a step round the tile, [transposed][direction][last direction]: a turn round
  // its corner; [transposed][direction][side]: straight on, round its side.
  Macro turn_[2][4][4], straight_[2][4][4];
};

}  // namespace korvane::solver::fast

#endif  // KORVANE_SOLVER_FAST_TILE_H_
