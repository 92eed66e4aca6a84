// The fast solver: line after line down to the last 3x3, which the handed-in solver finishes.
#include "src/solver/fast/solver.h"

#include <limits>
#include <stdexcept>
#include <vector>

#include "src/solver/fast/emitter.h"
#include "src/solver/fast/line.h"

namespace korvane::solver::fast {
namespace {

// Places the top row and the left column of the region still to solve, layer after layer, and
// hands the last board of side 3 or less to the last-board solver.
class Solver : public LinePlacer {
 public:
  Solver(const Board& board, Emitter& out, const LastBoardSolver& last)
      : LinePlacer(board, out), last_(last) {}

  void run() {
    int layer = 0;
    for (; n_ - layer > 3; ++layer) {
      top_ = layer;
      left_ = layer;
      place_line<false>();
      top_ = layer;
      left_ = layer + 1;
      place_line<true>();
    }
    finish_small(layer);
  }

 private:
  void finish_small(int from) {
    const int side = n_ - from;
    Board small{static_cast<std::size_t>(side), static_cast<std::size_t>(side),
                std::vector<std::uint32_t>(side * side)};
    for (int r = 0; r < side; ++r) {
      for (int c = 0; c < side; ++c) {
        const std::uint32_t v = cell_[static_cast<std::size_t>(r + from) * n_ + c + from];
        std::uint32_t label = 0;
        if (v != 0) {
          const int gr = static_cast<int>(v - 1) / n_ - from,
                    gc = static_cast<int>(v - 1) % n_ - from;
          if (gr < 0 || gc < 0) throw std::logic_error("fast solver: a placed tile is out");
          label = static_cast<std::uint32_t>(gr * side + gc + 1);
        }
        small.cells[r * side + c] = label;
      }
    }
    // Optimal on the small board; its letters are the same moves on the whole board.
    for (char ch : last_(small)) {
      move_phys(ch == 'U' ? kUp : ch == 'D' ? kDown : ch == 'L' ? kLeft : kRight);
    }
  }

  const LastBoardSolver& last_;
};

// Sides and cell indices fit the int coordinates and 32-bit cells used here.
static_assert(kMaxSide <= static_cast<std::size_t>(std::numeric_limits<int>::max() / 2) &&
              kMaxSide * kMaxSide <= std::numeric_limits<std::uint32_t>::max());

}  // namespace

std::uint64_t solve(const Board& board, std::size_t chunk, const LetterSink& sink,
                    const std::atomic<bool>* cancel, const LastBoardSolver& last) {
  Emitter out(chunk, sink, cancel);
  try {
    Solver solver(board, out, last);
    solver.run();
    out.flush(0);
  } catch (const SinkDone&) {
  }
  return out.emitted();
}

// From the method's worst case: the first step of a tile routes the blank across the region and
// round at most two held tiles (at most 2m + 8 moves on a region of side m, whose free cells
// form a rectangle less a run along its edge), each later step takes at most 11 (a detour of 10
// round the tile, then the slide), a tile makes at most 2m - 2 steps; a line end adds the
// blank's way into the corner window and at most 64 moves there; the last 3x3 takes at most 31.
std::uint64_t length_bound(std::size_t side) {
  if (side <= 1) return 0;
  if (side == 2) return 6;
  std::uint64_t total = 31;
  for (std::uint64_t m = side; m > 3; --m) {
    const std::uint64_t per_tile = (2 * m + 8) + 1 + (2 * m - 2) * 11;
    total += (2 * m - 1) * per_tile + (2 * m + 8) + 64;
  }
  return total;
}

}  // namespace korvane::solver::fast
