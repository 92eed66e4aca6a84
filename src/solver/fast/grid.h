// The board the fast solver works on: its cells in row order, the cells of the tiles of the line
// being placed, which cells are locked (placed, or held for a while), and the moves of the blank
// on it, each handed to the emitter as it is made. Lines are placed by code written once for
// rows; columns run the same code on the transposed view (T = true), which swaps the coordinates
// and maps the letters.
//
// Contract: the board is checked and solvable (the front door's guard); every cell index is
// checked where a step could leave the board (a fault throws std::logic_error, never reads past
// the cells). The route, tile and line floors build on it (route.h, tile.h, line.h).
#ifndef KORVANE_SOLVER_FAST_GRID_H_
#define KORVANE_SOLVER_FAST_GRID_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <vector>

#include "src/solver/fast/directions.h"
#include "src/solver/fast/emitter.h"

namespace korvane::solver::fast {

__extension__ using Wide = unsigned __int128;

struct Pt {
  int r, c;
  bool operator==(const Pt&) const = default;
};

inline int manhattan(Pt a, Pt b) {
  return std::abs(a.r - b.r) + std::abs(a.c - b.c);
}

class Grid {
 protected:
  // A board of `rows` x `cols` cells in row order (rows, cols >= 2).
  Grid(std::size_t rows, std::size_t cols, std::span<const std::uint32_t> cells, Emitter& out);

  void move_phys(int d) { run_phys(d, 1); }

  // k moves of the blank in direction d, on local copies of the hot state.
  void run_phys(int d, int k) {
    const int r = br_ + kDr[d] * k, c = bc_ + kDc[d] * k;
    if (k < 0 || static_cast<unsigned>(r) >= static_cast<unsigned>(rows_) ||
        static_cast<unsigned>(c) >= static_cast<unsigned>(cols_)) {
      throw std::logic_error("fast solver: move off the board");
    }
    std::uint32_t* const cell = cell_.data();
    std::uint32_t* const pos = pos_.data();
    const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(kDr[d]) * cols_ + kDc[d];
    std::ptrdiff_t b = static_cast<std::ptrdiff_t>(br_) * cols_ + bc_;
    for (int i = 0; i < k; ++i) {
      const std::uint32_t t = cell[b + delta];
      cell[b] = t;
      if (tracked(t)) pos[t] = static_cast<std::uint32_t>(b);
      b += delta;
    }
    out_.push(d, k);
    cell[b] = 0;
    br_ = r;
    bc_ = c;
  }

  // Whether the cell of tile t is kept in pos_: only the tiles of the line being placed are
  // (the others would cost a write far away in memory on every move, on a large board).
  bool tracked(std::uint32_t t) const { return (tracked_[t >> 6] >> (t & 63)) & 1; }

  // Starts or ends keeping the cells of the line's tiles; at the start, finds them.
  template <bool T>
  void track_line(bool on);

  // The rows and columns of the view: the transposed one has the board's columns as rows.
  template <bool T>
  int view_rows() const {
    return T ? cols_ : rows_;
  }
  template <bool T>
  int view_cols() const {
    return T ? rows_ : cols_;
  }

  // A logical direction as a step in the cells and in the locks.
  template <bool T>
  std::ptrdiff_t cell_step(int d) const {
    return static_cast<std::ptrdiff_t>(kDr[T ? d ^ 2 : d]) * cols_ + kDc[T ? d ^ 2 : d];
  }
  template <bool T>
  std::ptrdiff_t lock_step(int d) const {
    return static_cast<std::ptrdiff_t>(kDr[T ? d ^ 2 : d]) * (cols_ + 2) + kDc[T ? d ^ 2 : d];
  }

  template <bool T>
  std::size_t idx(int r, int c) const {
    return T ? static_cast<std::size_t>(c) * cols_ + r : static_cast<std::size_t>(r) * cols_ + c;
  }
  template <bool T>
  std::size_t idx(Pt p) const {
    return idx<T>(p.r, p.c);
  }
  template <bool T>
  Pt blank() const {
    return T ? Pt{bc_, br_} : Pt{br_, bc_};
  }
  template <bool T>
  Pt where(std::uint32_t tile) const {
    const int p = static_cast<int>(pos_[tile]);
    return T ? Pt{p % cols_, p / cols_} : Pt{p / cols_, p % cols_};
  }
  template <bool T>
  void step(int d) {
    move_phys(T ? d ^ 2 : d);
  }
  // Outside the region still to solve, or placed, or held in place for now.
  template <bool T>
  bool blocked(Pt p) const {
    return locked_[lock_index<T>(p)] != 0;
  }
  // The lock of a cell, or of the border one cell round the board (always locked). Every cell
  // outside the region still to solve is placed, hence locked too.
  template <bool T>
  std::uint8_t& lock(Pt p) {
    return locked_[lock_index<T>(p)];
  }
  template <bool T>
  std::size_t lock_index(Pt p) const {
    return T ? static_cast<std::size_t>(p.c + 1) * (cols_ + 2) + p.r + 1
             : static_cast<std::size_t>(p.r + 1) * (cols_ + 2) + p.c + 1;
  }

  template <bool T>
  void walk(Pt to) {
    const Pt b = blank<T>();
    if (to.r != b.r) run<T>(to.r > b.r ? kDown : kUp, std::abs(to.r - b.r));
    if (to.c != b.c) run<T>(to.c > b.c ? kRight : kLeft, std::abs(to.c - b.c));
  }
  template <bool T>
  void run(int d, int k) {
    run_phys(T ? d ^ 2 : d, k);
  }

  // Asks for the cache lines of a cell and of a lock, where they are on their grids.
  [[gnu::always_inline]] void prefetch(std::ptrdiff_t cell_index, std::ptrdiff_t lock_index) const {
    if (static_cast<std::size_t>(cell_index) < cell_.size()) {
      __builtin_prefetch(cell_.data() + cell_index);
    }
    if (static_cast<std::size_t>(lock_index) < locked_.size()) {
      __builtin_prefetch(locked_.data() + lock_index);
    }
  }

  // The tile on cell `src` slides to the blank's cell `dst`.
  [[gnu::always_inline]] void carry(std::uint32_t* cell, std::uint32_t* pos, std::ptrdiff_t dst,
                                    std::ptrdiff_t src) {
    const std::uint32_t v = cell[src];
    cell[dst] = v;
    if (tracked(v)) pos[v] = static_cast<std::uint32_t>(dst);
  }

  template <bool T>
  [[gnu::always_inline]] bool on_board(Pt p) const {
    return static_cast<unsigned>(p.r) < static_cast<unsigned>(view_rows<T>()) &&
           static_cast<unsigned>(p.c) < static_cast<unsigned>(view_cols<T>());
  }

  // How much farther from its cell tile v gets when it slides one cell in logical direction e
  // from logical coordinate a along e's axis: +1 or -1.
  template <bool T>
  [[gnu::always_inline]] int shift_toward(std::uint32_t v, int a, int e) const {
    const bool ahead = (e & 1) != 0;  // down or right: the coordinate grows
    return (e < 2) != T ? shift_value<true>(v, a, ahead) : shift_value<false>(v, a, ahead);
  }

  // The same for tile v on physical row (Rows) or column a sliding to a + 1 (ahead) or a - 1.
  // Up or down the board, the tile's number says it (tiles of rows below a are numbered above
  // (a + 1) cols); across, its goal column from its number too.
  template <bool Rows>
  [[gnu::always_inline]] int shift_value(std::uint32_t v, int a, bool ahead) const {
    bool closer;
    if constexpr (Rows) {
      const std::uint32_t row_start =
          static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(cols_);
      closer = (ahead & (v > row_start + static_cast<std::uint32_t>(cols_))) |
               (!ahead & (v <= row_start));
    } else {
      const int gc = goal_column(v);
      closer = (ahead & (gc > a)) | (!ahead & (gc < a));
    }
    return 1 - 2 * static_cast<int>(closer);
  }

  // The goal column (v - 1) mod cols of tile v >= 1, by two multiplications: exact for every
  // 32-bit value and divisor (the remainder from the fraction (v - 1) / cols kept in 64 bits).
  [[gnu::always_inline]] int goal_column(std::uint32_t v) const {
    const std::uint64_t fraction = mod_magic_ * (v - 1);
    return static_cast<int>((static_cast<Wide>(fraction) * static_cast<std::uint32_t>(cols_)) >>
                            64);
  }

  template <bool T>
  std::uint32_t goal_tile(int r, int c) const {
    return static_cast<std::uint32_t>(idx<T>(r, c)) + 1;
  }

  int rows_, cols_;
  std::vector<std::uint32_t> cell_, pos_;
  std::vector<std::uint64_t> tracked_;
  // More than 1 MB of cells: far beyond a core's own cache.
  bool large_ = static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_) >
                (std::size_t{1} << 18);
  std::uint64_t mod_magic_ = ~std::uint64_t{0} / static_cast<std::uint32_t>(cols_) + 1;
  std::vector<std::uint8_t> locked_;
  int br_ = 0, bc_ = 0;
  int top_ = 0, left_ = 0;
  Emitter& out_;
};

}  // namespace korvane::solver::fast

#endif  // KORVANE_SOLVER_FAST_GRID_H_
