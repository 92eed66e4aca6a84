// The fast solver's board: its cells and locks laid out, the cells of a line's tiles tracked.
#include "src/solver/fast/grid.h"

#include "src/common/system.h"

namespace korvane::solver::fast {
namespace {

// Room for n values, the 2 MB pages inside it advised huge before anything is written there
// (a large board only: the room beyond n is what lets those pages cover most of the values).
template <class V>
void reserve_in_huge_pages(std::vector<V>& v, std::size_t n) {
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  if (n * sizeof(V) < kHuge) return;
  v.reserve(n + kHuge / sizeof(V));
  common::advise_huge_pages(v.data(), v.capacity() * sizeof(V));
}

}  // namespace

Grid::Grid(const Board& board, Emitter& out)
    : n_(static_cast<int>(board.rows)), tracked_(board.cells.size() / 64 + 1, 0), out_(out) {
  // A tile going up or down a large board reads a new row, another page, at every step.
  reserve_in_huge_pages(cell_, board.cells.size());
  cell_.assign(board.cells.begin(), board.cells.end());
  reserve_in_huge_pages(pos_, board.cells.size());
  pos_.resize(board.cells.size());
  reserve_in_huge_pages(locked_, (board.rows + 2) * (board.rows + 2));
  locked_.resize((board.rows + 2) * (board.rows + 2), 0);
  for (std::size_t i = 0; i < cell_.size(); ++i) {
    if (cell_[i] == 0) pos_[0] = static_cast<std::uint32_t>(i);
  }
  for (int i = 0; i < n_ + 2; ++i) {
    locked_[i] = 1;
    locked_[static_cast<std::size_t>(n_ + 1) * (n_ + 2) + i] = 1;
    locked_[static_cast<std::size_t>(i) * (n_ + 2)] = 1;
    locked_[static_cast<std::size_t>(i) * (n_ + 2) + n_ + 1] = 1;
  }
  br_ = static_cast<int>(pos_[0]) / n_;
  bc_ = static_cast<int>(pos_[0]) % n_;
}

template <bool T>
void Grid::track_line(bool on) {
  for (int k = left_; k < n_; ++k) {
    const std::uint32_t t = goal_tile<T>(top_, k);
    const std::uint64_t bit = std::uint64_t{1} << (t & 63);
    tracked_[t >> 6] = on ? tracked_[t >> 6] | bit : tracked_[t >> 6] & ~bit;
  }
  if (!on) return;
  const int row0 = T ? left_ : top_, col0 = T ? top_ : left_;
  for (int r = row0; r < n_; ++r) {
    for (int c = col0; c < n_; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * n_ + c;
      if (tracked(cell_[i])) pos_[cell_[i]] = static_cast<std::uint32_t>(i);
    }
  }
}

template void Grid::track_line<false>(bool);
template void Grid::track_line<true>(bool);

}  // namespace korvane::solver::fast
