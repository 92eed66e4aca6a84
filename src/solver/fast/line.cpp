// The fast solver's lines: tile by tile, the last two together through the corner window.
#include "src/solver/fast/line.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace korvane::solver::fast {

template <bool T>
void LinePlacer::place_line() {
  track_line<T>(true);
  for (int k = left_; k < n_ - 2; ++k) {
    move_tile<T>(goal_tile<T>(top_, k), {top_, k});
    lock<T>({top_, k}) = 1;
  }
  place_pair<T>();
  lock<T>({top_, n_ - 2}) = 1;
  lock<T>({top_, n_ - 1}) = 1;
  track_line<T>(false);
}

Pt LinePlacer::window_cell(int i) const {
  if (i < 2) return {top_, n_ - 2 + i};
  return {top_ + 1 + (i - 2) / 3, n_ - 3 + (i - 2) % 3};
}
int LinePlacer::window_index(Pt p) const {
  if (p.r < top_ || p.c >= n_) return -1;
  if (p.r == top_) return p.c >= n_ - 2 ? p.c - (n_ - 2) : -1;
  if (p.r > top_ + 2 || p.c < n_ - 3) return -1;
  return 2 + (p.r - top_ - 1) * 3 + (p.c - (n_ - 3));
}

template <bool T>
void LinePlacer::place_pair() {
  const std::uint32_t a = goal_tile<T>(top_, n_ - 2), b = goal_tile<T>(top_, n_ - 1);
  if (window_index(where<T>(a)) < 0 || window_index(where<T>(b)) < 0) {
    // The first one beside its cell in the corner, the second into the window below it.
    move_tile<T>(a, {top_, n_ - 1});
    lock<T>({top_, n_ - 1}) = 1;
    const Pt pb = where<T>(b);
    if (window_index(pb) < 0) {
      move_tile<T>(b, {std::clamp(pb.r, top_ + 1, top_ + 2), std::clamp(pb.c, n_ - 3, n_ - 1)});
    }
    lock<T>({top_, n_ - 1}) = 0;
  }
  if (window_index(blank<T>()) < 0) {
    const Pt pa = where<T>(a), pb = where<T>(b);
    lock<T>(pa) = 1;
    lock<T>(pb) = 1;
    std::array<int, 8> order{0, 1, 2, 3, 4, 5, 6, 7};
    const Pt z = blank<T>();
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
      return manhattan(z, window_cell(x)) < manhattan(z, window_cell(y));
    });
    bool ok = false;
    for (int i : order) {
      const Pt w = window_cell(i);
      if (w == pa || w == pb) continue;
      if ((ok = route<T>(w))) break;
    }
    lock<T>(pa) = 0;
    lock<T>(pb) = 0;
    if (!ok) throw std::logic_error("fast solver: the blank cannot reach the corner");
  }
  finish_pair<T>(a, b);
}

template <bool T>
void LinePlacer::finish_pair(std::uint32_t a, std::uint32_t b) {
  int nb[8][4];
  for (int i = 0; i < 8; ++i) {
    const Pt p = window_cell(i);
    for (int d = 0; d < 4; ++d) nb[i][d] = window_index({p.r + kDr[d], p.c + kDc[d]});
  }
  auto key = [](int x, int y, int z) { return (x * 8 + y) * 8 + z; };
  std::array<std::int16_t, 512> parent;
  std::array<std::int8_t, 512> how;
  parent.fill(-1);
  std::array<std::int16_t, 512> queue;
  const int start =
      key(window_index(where<T>(a)), window_index(where<T>(b)), window_index(blank<T>()));
  int head = 0, tail = 0;
  queue[tail++] = static_cast<std::int16_t>(start);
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
  for (int s = goal; s != start; s = parent[s]) moves[count++] = how[s];
  while (count > 0) step<T>(moves[--count]);
}

template void LinePlacer::place_line<false>();
template void LinePlacer::place_line<true>();

}  // namespace korvane::solver::fast
