// The fast solver's routes of the blank: a few straight paths priced, else a breadth-first search.
#include "src/solver/fast/route.h"

#include <algorithm>
#include <array>
#include <utility>

namespace korvane::solver::fast {

template <bool T>
bool Router::segment_free(Pt a, Pt b) const {
  // a and b share a row or a column, each on the board or on the border round it.
  if (std::min({a.r, a.c, b.r, b.c}) < -1 || std::max(a.r, b.r) > view_rows<T>() ||
      std::max(a.c, b.c) > view_cols<T>() || (a.r != b.r && a.c != b.c)) {
    throw std::logic_error("fast solver: a segment off the board");
  }
  const std::ptrdiff_t step =
      a.r != b.r ? lock_step<T>(b.r > a.r ? kDown : kUp) : lock_step<T>(b.c > a.c ? kRight : kLeft);
  const std::uint8_t* lk = locked_.data() + lock_index<T>(a);
  for (int k = manhattan(a, b); k > 0; --k) {
    lk += step;
    if (*lk != 0) return false;
  }
  return true;
}

template <bool T>
bool Router::route(Pt to) {
  const Pt a = blank<T>();
  if (a == to) return true;
  if (blocked<T>(to)) return false;
  // Around the tile between: the blank behind it going to the cell in front, by either side.
  if (manhattan(a, to) == 2 && (a.r == to.r || a.c == to.c)) {
    const Pt mid{(a.r + to.r) / 2, (a.c + to.c) / 2};
    if (blocked<T>(mid)) {
      const int dr = a.r == to.r, dc = a.c == to.c;
      for (const int s : {-1, 1}) {
        const Pt a2{a.r + s * dr, a.c + s * dc}, m2{mid.r + s * dr, mid.c + s * dc},
            t2{to.r + s * dr, to.c + s * dc};
        if (!blocked<T>(a2) && !blocked<T>(m2) && !blocked<T>(t2)) {
          walk<T>(a2);
          walk<T>(m2);
          walk<T>(t2);
          walk<T>(to);
          return true;
        }
      }
    }
  }
  // Two segments, either corner; of two free ones the one that brings the tiles it moves
  // closer to their cells.
  {
    const Pt m1{a.r, to.c}, m2{to.r, a.c};
    const bool free1 = segment_free<T>(a, m1) && segment_free<T>(m1, to);
    const bool free2 = !(m1 == m2) && segment_free<T>(a, m2) && segment_free<T>(m2, to);
    if (free1 || free2) {
      Pt m = free1 ? m1 : m2;
      if (free1 && free2 &&
          segment_shift<T>(a, m2) + segment_shift<T>(m2, to) <
              segment_shift<T>(a, m1) + segment_shift<T>(m1, to)) {
        m = m2;
      }
      walk<T>(m);
      walk<T>(to);
      return true;
    }
  }
  // Three segments through a column or a row beside the ends, shortest first.
  struct Path {
    Pt m1, m2;
    int length;
  };
  std::array<Path, 12> paths;
  int count = 0;
  const int cols[6] = {
      a.c - 1, a.c + 1, to.c - 1, to.c + 1, std::min(a.c, to.c) - 1, std::max(a.c, to.c) + 1};
  for (int x : cols) {
    paths[count++] = {
        {a.r, x}, {to.r, x}, std::abs(a.c - x) + std::abs(a.r - to.r) + std::abs(x - to.c)};
  }
  const int rows[6] = {
      a.r - 1, a.r + 1, to.r - 1, to.r + 1, std::min(a.r, to.r) - 1, std::max(a.r, to.r) + 1};
  for (int y : rows) {
    paths[count++] = {
        {y, a.c}, {y, to.c}, std::abs(a.r - y) + std::abs(a.c - to.c) + std::abs(y - to.r)};
  }
  for (int i = 1; i < count; ++i) {
    for (int k = i; k > 0 && paths[k].length < paths[k - 1].length; --k) {
      std::swap(paths[k], paths[k - 1]);
    }
  }
  for (int i = 0; i < count; ++i) {
    const Path& p = paths[i];
    if (segment_free<T>(a, p.m1) && segment_free<T>(p.m1, p.m2) && segment_free<T>(p.m2, to)) {
      walk<T>(p.m1);
      walk<T>(p.m2);
      walk<T>(to);
      return true;
    }
  }
  return route_search<T>(to);
}

template <bool T>
bool Router::route_search(Pt to) {
  // On the lock grid: a cell queued is free, so on the board, and its neighbours are on the
  // grid (the border round the board is locked).
  const std::size_t cells = locked_.size();
  if (seen_.size() != cells) {
    seen_.assign(cells, 0);
    via_.assign(cells, 0);
  }
  if (++epoch_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    epoch_ = 1;
  }
  std::ptrdiff_t ld[4];
  for (int d = 0; d < 4; ++d) ld[d] = lock_step<T>(d);
  const Pt b = blank<T>();
  if (!on_board<T>(b) || !on_board<T>(to))
    throw std::logic_error("fast solver: a route off the board");
  const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(lock_index<T>(b));
  const std::ptrdiff_t goal = static_cast<std::ptrdiff_t>(lock_index<T>(to));
  const std::uint8_t* const lk = locked_.data();
  std::uint32_t* const seen = seen_.data();
  queue_.clear();
  queue_.push_back(start);
  seen[start] = epoch_;
  bool found = false;
  for (std::size_t head = 0; head < queue_.size() && !found; ++head) {
    const std::ptrdiff_t p = queue_[head];
    for (int d = 0; d < 4; ++d) {
      const std::ptrdiff_t q = p + ld[d];
      if (lk[q] != 0 || seen[q] == epoch_) continue;
      seen[q] = epoch_;
      via_[static_cast<std::size_t>(q)] = static_cast<std::uint8_t>(d);
      if (q == goal) {
        found = true;
        break;
      }
      queue_.push_back(q);
    }
  }
  if (!found) return false;
  trail_.clear();
  for (std::ptrdiff_t p = goal; p != start;) {
    const int d = via_[static_cast<std::size_t>(p)];
    trail_.push_back(d);
    p -= ld[d];
  }
  for (auto it = trail_.rbegin(); it != trail_.rend(); ++it) step<T>(*it);
  return true;
}

template <bool T>
int Router::segment_shift(Pt a, Pt b) const {
  if (!on_board<T>(a) || !on_board<T>(b))
    throw std::logic_error("fast solver: a segment off the board");
  const bool vertical = a.r != b.r;
  const int e = vertical ? (b.r > a.r ? kUp : kDown) : (b.c > a.c ? kLeft : kRight);
  const std::ptrdiff_t step = cell_step<T>(e ^ 1);
  const int advance = (e & 1) != 0 ? -1 : 1;  // the coordinate along, cell after cell
  const std::uint32_t* v = cell_.data() + idx<T>(a);
  int at = vertical ? a.r : a.c;
  int sum = 0;
  for (int k = manhattan(a, b); k > 0; --k) {
    v += step;
    at += advance;
    sum += shift_toward<T>(*v, at, e);
  }
  return sum;
}

template bool Router::route<false>(Pt);
template bool Router::route<true>(Pt);

}  // namespace korvane::solver::fast
