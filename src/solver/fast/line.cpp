// The fast solver's lines: tile by tile, the last two together through the corner window.
#include "src/solver/fast/line.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace korvane::solver::fast {

// Fills the first open row of the view from its left end. Single tiles go straight to their cells
// and are locked; the last two are gathered in a window of six or eight cells at the line's end,
// then turned into place by a breadth-first search over that window. The tiles' cells are read
// from pos_, kept for this line only between the two track_line calls.
template <bool T>
void LinePlacer::place_line() {
  const int end = view_cols<T>();
  track_line<T>(true);
  for (int k = left_; k < end - 2; ++k) {
    move_tile<T>(goal_tile<T>(top_, k), {top_, k});
    lock<T>({top_, k}) = 1;
  }
  place_pair<T>();
  lock<T>({top_, end - 2}) = 1;
  lock<T>({top_, end - 1}) = 1;
  track_line<T>(false);
}

template <bool T>
int LinePlacer::window_width() const {
  return std::min(3, view_cols<T>() - left_);
}

template <bool T>
Pt LinePlacer::window_cell(int i) const {
  const int end = view_cols<T>(), w = window_width<T>();
  if (i < 2) return {top_, end - 2 + i};
  // With top_ = 0, end = 10 and w = 3, index 6 gives row 1 + 4 / 3 = 2 and column 7 + 4 % 3 = 8.
  return {top_ + 1 + (i - 2) / w, end - w + (i - 2) % w};
}

template <bool T>
int LinePlacer::window_index(Pt p) const {
  const int end = view_cols<T>(), w = window_width<T>();
  if (p.r < top_ || p.c >= end) return -1;
  // In the top row the cell at end - 3 stays outside, as its tile is already placed.
  if (p.r == top_) return p.c >= end - 2 ? p.c - (end - 2) : -1;
  if (p.r > top_ + 2 || p.c < end - w) return -1;
  return 2 + (p.r - top_ - 1) * w + (p.c - (end - w));
}

template <bool T>
void LinePlacer::place_pair() {
  const int end = view_cols<T>();
  const std::uint32_t a = goal_tile<T>(top_, end - 2), b = goal_tile<T>(top_, end - 1);
  const bool in_window = window_index<T>(where<T>(a)) >= 0 && window_index<T>(where<T>(b)) >= 0;
  // Both tiles in the window already, unless they wall the blank out of it (on a line of two).
  if (!in_window || !blank_into_window<T>(a, b)) {
    // The first one beside its cell in the corner, the second into the window below it.
    move_tile<T>(a, {top_, end - 1});
    // Held so that bringing b over cannot push a out of the corner.
    lock<T>({top_, end - 1}) = 1;
    const Pt pb = where<T>(b);
    if (window_index<T>(pb) < 0) {
      // Clamping picks the nearest window cell below the line: with top_ = 0 and end = 10, a tile
      // at (5, 2) goes to (2, 7).
      move_tile<T>(b, {std::clamp(pb.r, top_ + 1, top_ + 2),
                       std::clamp(pb.c, end - window_width<T>(), end - 1)});
    }
    lock<T>({top_, end - 1}) = 0;
    if (!blank_into_window<T>(a, b)) {
      throw std::logic_error("fast solver: the blank cannot reach the corner");
    }
  }
  finish_pair<T>(a, b);
}

template <bool T>
bool LinePlacer::blank_into_window(std::uint32_t a, std::uint32_t b) {
  if (window_index<T>(blank<T>()) >= 0) return true;
  const Pt pa = where<T>(a), pb = where<T>(b);
  // Locked, both tiles are walked round; otherwise the blank's route could shift them out of the
  // window.
  lock<T>(pa) = 1;
  lock<T>(pb) = 1;
  const int size = 2 + 2 * window_width<T>();
  std::array<int, 8> order{0, 1, 2, 3, 4, 5, 6, 7};
  const Pt z = blank<T>();
  // Nearest cells first; only the first size entries count, since indices 6 and 7 do not exist on
  // a line of two.
  std::stable_sort(order.begin(), order.begin() + size, [&](int x, int y) {
    return manhattan(z, window_cell<T>(x)) < manhattan(z, window_cell<T>(y));
  });
  bool ok = false;
  for (int k = 0; k < size && !ok; ++k) {
    const Pt w = window_cell<T>(order[k]);
    if (w == pa || w == pb) continue;
    ok = route<T>(w);
  }
  lock<T>(pa) = 0;
  lock<T>(pb) = 0;
  return ok;
}

template <bool T>
void LinePlacer::finish_pair(std::uint32_t a, std::uint32_t b) {
  int nb[8][4];
  const int size = 2 + 2 * window_width<T>();
  for (int i = 0; i < size; ++i) {
    const Pt p = window_cell<T>(i);
    for (int d = 0; d < 4; ++d) nb[i][d] = window_index<T>({p.r + kDr[d], p.c + kDc[d]});
  }
  // Three base-8 digits, at most 511: a on 1, b on 4 and the blank on 0 give 96.
  auto key = [](int x, int y, int z) { return (x * 8 + y) * 8 + z; };
  std::array<std::int16_t, 512> parent;
  std::array<std::int8_t, 512> how;
  parent.fill(-1);
  std::array<std::int16_t, 512> queue;
  const int start =
      key(window_index<T>(where<T>(a)), window_index<T>(where<T>(b)), window_index<T>(blank<T>()));
  int head = 0, tail = 0;
  queue[tail++] = static_cast<std::int16_t>(start);
  // The start is its own parent, so any value from 0 up means visited and no state is queued
  // twice.
  parent[start] = static_cast<std::int16_t>(start);
  int goal = -1;
  while (head < tail) {
    const int s = queue[head++];
    const int x = s / 64, y = (s / 8) % 8, z = s % 8;
    if (x == 0 && y == 1) {
      goal = s;
      break;
    }
    for (int d = 0; d < 4; ++d) {
      const int to = nb[z][d];
      if (to < 0) continue;
      // A tile on the cell the blank enters moves to the blank's old cell z.
      const int nx = to == x ? z : x, ny = to == y ? z : y;
      const int t = key(nx, ny, to);
      if (parent[t] >= 0) continue;
      parent[t] = static_cast<std::int16_t>(s);
      how[t] = static_cast<std::int8_t>(d);
      queue[tail++] = static_cast<std::int16_t>(t);
    }
  }
  if (goal < 0) throw std::logic_error("fast solver: the corner cannot be finished");
  int moves[512];
  int count = 0;
  // Walking back from the goal collects the moves last first, hence the countdown when playing
  // them.
  for (int s = goal; s != start; s = parent[s]) moves[count++] = how[s];
  while (count > 0) step<T>(moves[--count]);
}

template void LinePlacer::place_line<false>();
template void LinePlacer::place_line<true>();

}  // namespace korvane::solver::fast
