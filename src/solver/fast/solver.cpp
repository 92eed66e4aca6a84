// The fast solver: line after line down to the last region of at most 3x3, which the handed-in
// solver finishes; a board of one row or one column only slides its blank to the end.
#include "src/solver/fast/solver.h"

#include <limits>
#include <stdexcept>
#include <vector>

#include "src/solver/board.h"
#include "src/solver/fast/emitter.h"
#include "src/solver/fast/line.h"

namespace korvane::solver::fast {
namespace {

// The last region's most: a region of at most 3 x 3 cells is left to the last-board solver.
constexpr std::size_t kLastSide = 3;

// Whether the region of h x w cells still to solve loses its top row next (else its left column).
bool row_next(std::size_t h, std::size_t w) {
  return h >= w;
}

// Places the top row or the left column of the region still to solve, one line after another,
// and hands the last region to the last-board solver.
class Solver : public LinePlacer {
 public:
  Solver(std::size_t rows, std::size_t cols, std::span<const std::uint32_t> cells, Emitter& out,
         const LastBoardSolver& last)
      : LinePlacer(rows, cols, cells, out), last_(last) {}

  void run() {
    int top = 0, left = 0;  // the region still to solve starts at this row and column
    while (!last_region(top, left)) {
      if (row_next(static_cast<std::size_t>(rows_ - top), static_cast<std::size_t>(cols_ - left))) {
        top_ = top;
        left_ = left;
        place_line<false>();
        ++top;
      } else {
        // The column as a row of the transposed view.
        top_ = left;
        left_ = top;
        place_line<true>();
        ++left;
      }
    }
    finish_small(top, left);
  }

 private:
  bool last_region(int top, int left) const {
    return static_cast<std::size_t>(rows_ - top) <= kLastSide &&
           static_cast<std::size_t>(cols_ - left) <= kLastSide;
  }

  void finish_small(int top, int left) {
    const int h = rows_ - top, w = cols_ - left;
    std::vector<std::uint32_t> small(static_cast<std::size_t>(h) * w);
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < w; ++c) {
        const std::uint32_t v = cell_[static_cast<std::size_t>(r + top) * cols_ + c + left];
        std::uint32_t label = 0;
        if (v != 0) {
          const int gr = static_cast<int>((v - 1) / static_cast<std::uint32_t>(cols_)) - top,
                    gc = static_cast<int>((v - 1) % static_cast<std::uint32_t>(cols_)) - left;
          if (gr < 0 || gc < 0) throw std::logic_error("fast solver: a placed tile is out");
          label = static_cast<std::uint32_t>(gr * w + gc + 1);
        }
        small[static_cast<std::size_t>(r) * w + c] = label;
      }
    }
    // Optimal on the small region; its letters are the same moves on the whole board.
    for (char ch : last_(static_cast<std::size_t>(h), static_cast<std::size_t>(w), small)) {
      move_phys(ch == 'U' ? kUp : ch == 'D' ? kDown : ch == 'L' ? kLeft : kRight);
    }
  }

  const LastBoardSolver& last_;
};

// A board of one row or one column, solvable only with its tiles in order: the blank slides to
// the end.
void solve_line(std::size_t rows, std::span<const std::uint32_t> cells, Emitter& out) {
  std::size_t blank = 0;
  while (blank < cells.size() && cells[blank] != 0) ++blank;
  if (blank == cells.size()) throw std::logic_error("fast solver: a board without its blank");
  const int d = rows == 1 ? kRight : kDown;
  constexpr std::size_t kRun = std::numeric_limits<int>::max() / 2;
  for (std::size_t left = cells.size() - 1 - blank; left > 0;) {
    const std::size_t run = std::min(left, kRun);
    out.push(d, static_cast<int>(run));
    left -= run;
  }
}

// Sides and cell indices fit the int coordinates and 32-bit cells used here.
static_assert(kMaxSide <= static_cast<std::size_t>(std::numeric_limits<int>::max() / 2));

}  // namespace

std::uint64_t solve(std::size_t rows, std::size_t cols, std::span<const std::uint32_t> cells,
                    std::size_t chunk, const LetterSink& sink, const std::atomic<bool>* cancel,
                    const LastBoardSolver& last) {
  if (rows == 0 || cols == 0 || rows > kMaxSide || cols > kMaxSide ||
      rows * cols > std::numeric_limits<std::uint32_t>::max() || cells.size() != rows * cols) {
    throw std::logic_error("fast solver: a board of a shape it cannot hold");
  }
  Emitter out(chunk, sink, cancel);
  try {
    if (rows == 1 || cols == 1) {
      solve_line(rows, cells, out);
    } else {
      Solver solver(rows, cols, cells, out, last);
      solver.run();
    }
    out.flush(0);
  } catch (const SinkDone&) {
  }
  return out.emitted();
}

std::uint64_t length_bound(std::size_t rows, std::size_t cols) {
  if (rows == 0 || cols == 0) return 0;
  if (rows == 1 || cols == 1) return rows * cols - 1;
  std::uint64_t total = 0, h = rows, w = cols;
  while (h > kLastSide || w > kLastSide) {
    const std::uint64_t s = h + w;
    const std::uint64_t per_tile = (s + 8) + 1 + (s - 2) * 11;
    const bool row = row_next(h, w);
    total += (row ? w : h) * per_tile + (s + 8) + 64;
    (row ? h : w) -= 1;
  }
  const std::uint64_t last = h * w == 4 ? 6 : h * w == 6 ? 21 : 31;
  return total + last;
}

}  // namespace korvane::solver::fast
