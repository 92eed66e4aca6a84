// The fast solver's moves of one tile: the blank routed in front, then steps round it, priced.
#include "src/solver/fast/tile.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace korvane::solver::fast {
namespace {

Macro macro(std::initializer_list<int> dirs) {
  Macro m;
  for (const int d : dirs) m.text[m.length++] = kLetter[d];
  m.undo_first = kLetter[*dirs.begin() ^ 1];
  return m;
}

// The most turns a tile can still make with `along` steps left on the axis it last moved
// along and `across` on the other (a turn costs the blank 2 moves, a straight step 4).
int turns_left(int along, int across) {
  if (across == 0) return 0;
  return std::max(2 * std::min(along, across), 2 * std::min(across, along + 1) - 1);
}

// Moves of the blank to the cell beside `p` in direction d, 2 more when p is in the way.
int approach_cost(Pt b, Pt p, int d) {
  const Pt f{p.r + kDr[d], p.c + kDc[d]};
  int cost = manhattan(b, f);
  const bool in_line = (kDr[d] == 0) ? (b.r == p.r) : (b.c == p.c);
  if (in_line && manhattan(b, p) < manhattan(b, f)) cost += 2;
  return cost;
}

}  // namespace

TileMover::TileMover(std::size_t rows, std::size_t cols, std::span<const std::uint32_t> cells,
                     Emitter& out)
    : Router(rows, cols, cells, out) {
  for (int t = 0; t < 2; ++t) {
    const int x = t != 0 ? 2 : 0;  // logical to physical directions
    for (int d = 0; d < 4; ++d) {
      for (int e = 0; e < 4; ++e) {
        turn_[t][d][e] = macro({d ^ x, e ^ x, d ^ 1 ^ x});
        straight_[t][d][e] = macro({e ^ x, d ^ x, d ^ x, e ^ 1 ^ x, d ^ 1 ^ x});
      }
    }
  }
}

template <bool T>
void TileMover::move_tile(std::uint32_t tile, Pt goal) {
  int last = -1;
  Pt p = where<T>(tile);
  while (!(p == goal)) {
    if (last >= 0) {
      glide<T>(tile, p, goal, last);
      if (p == goal) break;
    }
    int cand[2];
    int nc = 0;
    const int vert = goal.r < p.r ? kUp : goal.r > p.r ? kDown : -1;
    const int horiz = goal.c < p.c ? kLeft : goal.c > p.c ? kRight : -1;
    if (vert >= 0) cand[nc++] = vert;
    if (horiz >= 0) cand[nc++] = horiz;
    if (last < 0 && nc == 2) {
      const Pt b = blank<T>();
      if (approach_cost(b, p, horiz) < approach_cost(b, p, vert)) std::swap(cand[0], cand[1]);
    }
    // The first step, or one the blank cannot make round the tile: a route to the front.
    bool moved = false;
    for (int i = 0; i < nc && !moved; ++i) {
      const int d = cand[i];
      const Pt front{p.r + kDr[d], p.c + kDc[d]};
      if (blocked<T>(front)) continue;
      std::uint8_t& held = lock<T>(p);
      held = 1;
      const bool ok = route<T>(front);
      held = 0;
      if (ok) {
        step<T>(d ^ 1);
        last = d;
        p = front;
        moved = true;
      }
    }
    if (!moved) throw std::logic_error("fast solver: a tile cannot move on");
  }
}

template <bool T>
void TileMover::glide(std::uint32_t tile, Pt& p, Pt goal, int& last) {
  std::ptrdiff_t cd[4], ld[4];
  for (int d = 0; d < 4; ++d) {
    cd[d] = cell_step<T>(d);
    ld[d] = lock_step<T>(d);
  }
  Glider g{p,
           {p.r - kDr[last], p.c - kDc[last]},
           static_cast<std::ptrdiff_t>(idx<T>(p)),
           static_cast<std::ptrdiff_t>(lock_index<T>(p)),
           last};
  while (!(g.p == goal) && (g.last < 2 ? glide_step<T, true>(tile, g, goal, cd, ld)
                                       : glide_step<T, false>(tile, g, goal, cd, ld))) {
  }
  p = g.p;
  last = g.last;
  const Pt b = T ? Pt{g.blank.c, g.blank.r} : g.blank;
  br_ = b.r;
  bc_ = b.c;
}

template <bool T, bool V>
inline bool TileMover::glide_step(std::uint32_t tile, Glider& g, Pt goal, const std::ptrdiff_t* cd,
                                  const std::ptrdiff_t* ld) {
  // Shifts along the last direction's axis are up or down the physical board when V != T.
  constexpr bool kAlongRows = V != T;
  const std::uint8_t* const lk = locked_.data();
  const std::uint32_t* const cell = cell_.data();
  const int l = g.last;
  const std::ptrdiff_t at = g.at, lat = g.lat;
  const int along_gap = V ? goal.r - g.p.r : goal.c - g.p.c;
  const int across_gap = V ? goal.c - g.p.c : goal.r - g.p.r;
  const int pa = V ? g.p.r : g.p.c, pc = V ? g.p.c : g.p.r;  // along and across coordinates
  // Which steps are free: straight on round either side, the turn round the corner.
  const int s0 = V ? kLeft : kUp;
  bool side_free[2] = {false, false};
  if (along_gap != 0 && lk[lat + ld[l]] == 0) {
    for (int k = 0; k < 2; ++k) {
      const int s = s0 ^ k;
      side_free[k] =
          lk[lat - ld[l] + ld[s]] == 0 && lk[lat + ld[s]] == 0 && lk[lat + ld[l] + ld[s]] == 0;
    }
  }
  const bool straight_free = side_free[0] || side_free[1];
  int td = -1;
  bool turn_free = false;
  if (across_gap != 0) {
    td = V ? (across_gap < 0 ? kLeft : kRight) : (across_gap < 0 ? kUp : kDown);
    turn_free = lk[lat + ld[td]] == 0 && lk[lat - ld[l] + ld[td]] == 0;
  }
  if (!straight_free && !turn_free) return false;
  // Prices only where there is a choice.
  const bool returns = (l & 1) == 0;  // the tiles beside slide against the last step
  const bool choose = straight_free && turn_free;
  int side = side_free[0] ? s0 : s0 ^ 1;
  int straight_cost = 0;
  if (side_free[0] && side_free[1]) {
    const int c0 = straight_price<kAlongRows>(at, cd, l, s0, pa, pc),
              c1 = straight_price<kAlongRows>(at, cd, l, s0 ^ 1, pa, pc);
    if (c1 < c0) side = s0 ^ 1;
    straight_cost = std::min(c0, c1);
  } else if (choose) {
    straight_cost = straight_price<kAlongRows>(at, cd, l, side, pa, pc);
  }
  bool go_straight = straight_free;
  if (choose) {
    const int st = (td & 1) != 0 ? 1 : -1;
    const int turn_cost =
        2 + shift_value<!kAlongRows>(cell[at - cd[l] + cd[td]], pc + st, (td & 1) == 0) +
        shift_value<kAlongRows>(cell[at + cd[td]], pa, returns);
    const int straight =
        straight_cost - 2 * turns_left(std::abs(along_gap) - 1, std::abs(across_gap));
    const int turn = turn_cost - 2 * turns_left(std::abs(across_gap) - 1, std::abs(along_gap));
    go_straight = V ? straight <= turn : straight < turn;
  }
  const int best = go_straight ? l : td;
  // The step's cells, a rectangle with these corners, are on the board: checked once.
  const Pt far = go_straight ? Pt{g.p.r + kDr[l], g.p.c + kDc[l]}
                             : Pt{g.blank.r + kDr[td], g.blank.c + kDc[td]};
  const Pt near = go_straight ? Pt{g.blank.r + kDr[side], g.blank.c + kDc[side]} : g.p;
  if (!on_board<T>(far) || !on_board<T>(near)) {
    throw std::logic_error("fast solver: move off the board");
  }
  std::uint32_t* const cells = cell_.data();
  std::uint32_t* const pos = pos_.data();
  const std::ptrdiff_t back = at - cd[l], ahead = at + cd[best];
  if (go_straight) {
    // The blank from behind to beside, along the tile's side, in front, onto its cell.
    const std::ptrdiff_t s = cd[side];
    carry(cells, pos, back, back + s);
    carry(cells, pos, back + s, at + s);
    carry(cells, pos, at + s, ahead + s);
    carry(cells, pos, ahead + s, ahead);
    out_.push_macro(straight_[T][best][side]);
  } else {
    // The blank round the corner of the tile: behind, diagonal, in front, onto its cell.
    carry(cells, pos, back, back + cd[best]);
    carry(cells, pos, back + cd[best], ahead);
    out_.push_macro(turn_[T][best][l]);
  }
  cells[ahead] = tile;
  pos[tile] = static_cast<std::uint32_t>(ahead);
  cells[at] = 0;
  g.blank = g.p;
  g.p = {g.p.r + kDr[best], g.p.c + kDc[best]};
  g.at = ahead;
  g.lat = lat + ld[best];
  g.last = best;
  // Up or down a large board every row is other cache lines, likely not in the cache: the
  // next rows toward the goal are asked for now, and come while this step is emitted.
  const int vertical_gap = T ? goal.c - g.p.c : goal.r - g.p.r;
  if (large_ && vertical_gap != 0) {
    const int vd = T ? (vertical_gap < 0 ? kLeft : kRight) : (vertical_gap < 0 ? kUp : kDown);
    prefetch(ahead + cd[vd], g.lat + ld[vd]);
    prefetch(ahead + 2 * cd[vd], g.lat + 2 * ld[vd]);
  }
  return true;
}

template void TileMover::move_tile<false>(std::uint32_t, Pt);
template void TileMover::move_tile<true>(std::uint32_t, Pt);

}  // namespace korvane::solver::fast
