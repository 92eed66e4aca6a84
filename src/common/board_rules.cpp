// Solvability by the permutation parity rule (tile order on a line), and the random boards
// built on it.
#include "src/common/board_rules.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <utility>
#include <vector>

namespace korvane::common {
namespace {

// Counts transpositions by cycles in O(n): value v belongs at index v-1, the blank at n-1.
template <class Cell, class Seen>
std::size_t transpositions(std::span<const Cell> cells, Seen& seen) {
  // Each unseen start opens one cycle of the permutation, and a cycle of len cells takes len - 1
  // swaps to undo. For {2, 1, 3, 0}, cells 0 and 1 form a cycle of two and the others stay put, so
  // the count is 1.
  const std::size_t n = cells.size();
  std::size_t count = 0;
  for (std::size_t start = 0; start < n; ++start) {
    if (seen[start]) continue;
    std::size_t len = 0;
    for (std::size_t i = start; !seen[i];) {
      seen[i] = true;
      ++len;
      const std::size_t v = cells[i];
      i = v == 0 ? n - 1 : v - 1;
    }
    count += len - 1;
  }
  return count;
}

constexpr std::size_t kStackCells = 4096;

template <class Cell>
std::size_t blank_of(std::span<const Cell> cells) {
  // The scan has no end test: it relies on the board holding a 0.
  std::size_t blank = 0;
  while (cells[blank] != 0) ++blank;
  return blank;
}

// Whether the tiles of both boards, read in row order without the blank, are the same sequence;
// an empty `to` is the standard goal.
template <class Cell>
bool same_tile_order(std::span<const Cell> from, std::span<const Cell> to) {
  // `j` walks `to` in step with the tiles of `from`. Both hold the same number of tiles, so
  // skipping the blank cannot run past the end.
  std::size_t j = 0;
  Cell expected = 1;
  for (const Cell v : from) {
    if (v == 0) continue;
    if (!to.empty()) {
      while (to[j] == 0) ++j;
      expected = to[j++];
    }
    if (v != expected) return false;
    // With 8-bit cells and 256 of them this wraps to 0 only after tile 255, when no tile is left
    // to compare.
    if (to.empty()) ++expected;
  }
  return true;
}

template <class Cell>
void fill_goal(std::span<Cell> cells, std::span<const Cell> goal) {
  if (!goal.empty()) {
    std::copy(goal.begin(), goal.end(), cells.begin());
    return;
  }
  const std::size_t n = cells.size();
  for (std::size_t i = 0; i + 1 < n; ++i) cells[i] = static_cast<Cell>(i + 1);
  cells[n - 1] = 0;
}

template <class Cell>
bool at_goal(std::span<const Cell> cells, std::span<const Cell> goal) {
  return goal.empty() ? is_goal(cells) : std::equal(cells.begin(), cells.end(), goal.begin());
}

}  // namespace

template <class Cell>
ParityParts parity_parts(Shape shape, std::span<const Cell> cells) {
  std::size_t swaps = 0;
  // Either bitmap must start all false, since a set entry would hide its cell from the cycle
  // count.
  if (cells.size() <= kStackCells) {
    std::bitset<kStackCells> seen;
    swaps = transpositions(cells, seen);
  } else {
    std::vector<bool> seen(cells.size(), false);
    swaps = transpositions(cells, seen);
  }
  const std::size_t blank = blank_of(cells);
  // For the 2x2 board {1, 2, 0, 3}, one swap makes the permutation odd and the blank is one step
  // from the last cell. The two parities cancel, so odd_class() is false, as for the standard
  // goal.
  return {swaps % 2 == 1,
          (shape.rows - 1 - shape.row_of(blank)) + (shape.cols - 1 - shape.col_of(blank))};
}

template <class Cell>
bool solvable_between(Shape shape, std::span<const Cell> from, std::span<const Cell> to) {
  if (shape.line()) return same_tile_order(from, to);
  // The standard goal needs no computing: zero swaps and distance 0 put it in the even class.
  const bool to_class = to.empty() ? false : parity_parts(shape, to).odd_class();
  return parity_parts(shape, from).odd_class() == to_class;
}

template <class Cell>
void draw_solvable(Shape shape, Rng& rng, std::span<Cell> cells, std::span<const Cell> goal) {
  const std::size_t n = cells.size();
  if (shape.line()) {
    // The goal's tiles in order around a blank in a uniform cell.
    fill_goal(cells, goal);
    const std::size_t from = blank_of(std::span<const Cell>(cells));
    const auto to = static_cast<std::size_t>(rng.below(n));
    // Rotating shifts the tiles between the two cells by one and keeps their order. With {1, 2, 3,
    // 0}, from = 3 and to = 1 the result is {1, 0, 2, 3}; equal cells need no change.
    if (to < from) std::rotate(cells.begin() + to, cells.begin() + from, cells.begin() + from + 1);
    if (to > from)
      std::rotate(cells.begin() + from, cells.begin() + from + 1, cells.begin() + to + 1);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) cells[i] = static_cast<Cell>(i);
  // The bound i + 1 lets a cell keep its own value, without which the shuffle would not be
  // uniform.
  for (std::size_t i = n - 1; i > 0; --i) {
    std::swap(cells[i], cells[static_cast<std::size_t>(rng.below(i + 1))]);
  }
  if (!solvable_between(shape, std::span<const Cell>(cells), goal)) {
    // Swapping two tiles flips the permutation's parity and leaves the blank in place, so the
    // class changes. The blank is stepped over: cells starting {0, 1, 2} give a = 1 and b = 2,
    // while {1, 0, 2} gives a = 0 and b = 2.
    std::size_t a = cells[0] == 0 ? 1 : 0;
    std::size_t b = a + 1;
    if (cells[b] == 0) ++b;
    std::swap(cells[a], cells[b]);
  }
}

template <class Cell>
void scramble_walk(Shape shape, std::uint32_t moves, Rng& rng, std::span<Cell> cells,
                   std::span<const Cell> goal) {
  fill_goal(cells, goal);
  const std::size_t n = cells.size();
  const std::size_t cols = shape.cols;
  std::size_t blank = blank_of(std::span<const Cell>(cells));
  std::size_t previous = n;  // the cell the blank came from; none yet
  auto move_once = [&](bool allow_undo) {
    std::array<std::size_t, 4> options{};
    std::size_t count = 0;
    const std::size_t row = shape.row_of(blank), col = shape.col_of(blank);
    // The edge tests come before the unsigned subtractions, which would otherwise wrap.
    if (row > 0) options[count++] = blank - cols;
    if (row + 1 < shape.rows) options[count++] = blank + cols;
    if (col > 0) options[count++] = blank - 1;
    if (col + 1 < cols) options[count++] = blank + 1;
    // The undo is left out unless it is the only move (a line's end).
    if (!allow_undo && count > 1) {
      for (std::size_t k = 0; k < count; ++k) {
        if (options[k] == previous) {
          // The last option fills the gap. With the blank at cell 4 of a 3x3 board and previous =
          // 7, {1, 7, 3, 5} becomes {1, 5, 3} and count drops to 3.
          options[k] = options[--count];
          break;
        }
      }
    }
    // Two or more cells guarantee at least one option, as below() requires.
    const std::size_t target = options[static_cast<std::size_t>(rng.below(count))];
    cells[blank] = cells[target];
    cells[target] = 0;
    previous = blank;
    blank = target;
  };
  for (std::uint32_t m = 0; m < moves; ++m) move_once(false);
  // A single move displaces the blank and so leaves the goal. On a 2x2 board a walk that never
  // undoes returns to the goal after 12 moves, for example.
  if (at_goal(std::span<const Cell>(cells), goal)) move_once(true);
}

#define KORVANE_BOARD_RULES(Cell)                                                      \
  template ParityParts parity_parts(Shape, std::span<const Cell>);                     \
  template bool solvable_between(Shape, std::span<const Cell>, std::span<const Cell>); \
  template void draw_solvable(Shape, Rng&, std::span<Cell>, std::span<const Cell>);    \
  template void scramble_walk(Shape, std::uint32_t, Rng&, std::span<Cell>, std::span<const Cell>);
// The template bodies are in this source file, so a cell type used from elsewhere has to be
// instantiated here.
KORVANE_BOARD_RULES(std::uint8_t)
KORVANE_BOARD_RULES(std::uint32_t)
#undef KORVANE_BOARD_RULES

}  // namespace korvane::common
