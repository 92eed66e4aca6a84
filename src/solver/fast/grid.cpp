// The fast solver's board: its cells and locks laid out, the cells of a line's tiles tracked.
#include "src/solver/fast/grid.h"

#include <stdexcept>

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

Grid::Grid(std::size_t rows, std::size_t cols, std::span<const std::uint32_t> cells, Emitter& out)
    : rows_(static_cast<int>(rows)),
      cols_(static_cast<int>(cols)),
      tracked_(cells.size() / 64 + 1, 0),
      out_(out) {
  if (rows < 2 || cols < 2 || cells.size() != rows * cols) {
    throw std::logic_error("fast solver: a grid of another shape");
  }
  // A tile going up or down a large board reads a new row, another page, at every step.
  reserve_in_huge_pages(cell_, cells.size());
  cell_.assign(cells.begin(), cells.end());
  reserve_in_huge_pages(pos_, cells.size());
  pos_.resize(cells.size());
  const std::size_t lock_cells = (rows + 2) * (cols + 2);
  reserve_in_huge_pages(locked_, lock_cells);
  locked_.resize(lock_cells, 0);
  for (std::size_t i = 0; i < cell_.size(); ++i) {
    if (cell_[i] == 0) pos_[0] = static_cast<std::uint32_t>(i);
  }
  // The border round the board.
  const std::size_t stride = cols + 2;
  for (std::size_t c = 0; c < stride; ++c) {
    locked_[c] = 1;
    locked_[(rows + 1) * stride + c] = 1;
  }
  for (std::size_t r = 0; r < rows + 2; ++r) {
    locked_[r * stride] = 1;
    locked_[r * stride + cols + 1] = 1;
  }
  br_ = static_cast<int>(pos_[0]) / cols_;
  bc_ = static_cast<int>(pos_[0]) % cols_;
}

template <bool T>
void Grid::track_line(bool on) {
  for (int k = left_; k < view_cols<T>(); ++k) {
    const std::uint32_t t = goal_tile<T>(top_, k);
    const std::uint64_t bit = std::uint64_t{1} << (t & 63);
    tracked_[t >> 6] = on ? tracked_[t >> 6] | bit : tracked_[t >> 6] & ~bit;
  }
  if (!on) return;
  const int row0 = T ? left_ : top_, col0 = T ? top_ : left_;
  for (int r = row0; r < rows_; ++r) {
    for (int c = col0; c < cols_; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * cols_ + c;
      if (tracked(cell_[i])) pos_[cell_[i]] = static_cast<std::uint32_t>(i);
    }
  }
}

template void Grid::track_line<false>(bool);
template void Grid::track_line<true>(bool);

}  // namespace korvane::solver::fast
