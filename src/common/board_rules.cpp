// Solvability by the permutation parity rule, and the random boards built on it.
#include "src/common/board_rules.h"

#include <array>
#include <bitset>
#include <utility>
#include <vector>

namespace korvane::common {
namespace {

// Counts transpositions by cycles in O(n): value v belongs at index v-1, the blank at n-1.
template <class Cell, class Seen>
std::size_t transpositions(std::span<const Cell> cells, Seen& seen) {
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

}  // namespace

template <class Cell>
ParityParts parity_parts(std::size_t side, std::span<const Cell> cells) {
  std::size_t swaps = 0;
  if (cells.size() <= kStackCells) {
    std::bitset<kStackCells> seen;
    swaps = transpositions(cells, seen);
  } else {
    std::vector<bool> seen(cells.size(), false);
    swaps = transpositions(cells, seen);
  }
  std::size_t blank = 0;
  while (cells[blank] != 0) ++blank;
  return {swaps % 2 == 1, (side - 1 - blank / side) + (side - 1 - blank % side)};
}

template <class Cell>
void draw_solvable(std::size_t side, Rng& rng, std::span<Cell> cells) {
  const std::size_t n = cells.size();
  for (std::size_t i = 0; i < n; ++i) cells[i] = static_cast<Cell>(i);
  for (std::size_t i = n - 1; i > 0 && n > 1; --i) {
    std::swap(cells[i], cells[static_cast<std::size_t>(rng.below(i + 1))]);
  }
  if (n >= 3 && !is_solvable(side, std::span<const Cell>(cells))) {
    std::size_t a = cells[0] == 0 ? 1 : 0;
    std::size_t b = a + 1;
    if (cells[b] == 0) ++b;
    std::swap(cells[a], cells[b]);
  }
}

template <class Cell>
void scramble_walk(std::size_t side, std::uint32_t moves, Rng& rng, std::span<Cell> cells) {
  const std::size_t n = cells.size();
  for (std::size_t i = 0; i + 1 < n; ++i) cells[i] = static_cast<Cell>(i + 1);
  cells[n - 1] = 0;
  std::size_t blank = n - 1;
  std::size_t previous = n;  // the cell the blank came from; none yet
  auto move_once = [&](bool allow_undo) {
    std::array<std::size_t, 4> options{};
    std::size_t count = 0;
    const std::size_t row = blank / side, col = blank % side;
    if (row > 0) options[count++] = blank - side;
    if (row + 1 < side) options[count++] = blank + side;
    if (col > 0) options[count++] = blank - 1;
    if (col + 1 < side) options[count++] = blank + 1;
    if (!allow_undo) {
      for (std::size_t k = 0; k < count; ++k) {
        if (options[k] == previous) {
          options[k] = options[--count];
          break;
        }
      }
    }
    const std::size_t target = options[static_cast<std::size_t>(rng.below(count))];
    cells[blank] = cells[target];
    cells[target] = 0;
    previous = blank;
    blank = target;
  };
  for (std::uint32_t m = 0; m < moves; ++m) move_once(false);
  if (is_goal(std::span<const Cell>(cells))) move_once(true);
}

template ParityParts parity_parts(std::size_t, std::span<const std::uint8_t>);
template ParityParts parity_parts(std::size_t, std::span<const std::uint32_t>);
template void draw_solvable(std::size_t, Rng&, std::span<std::uint8_t>);
template void draw_solvable(std::size_t, Rng&, std::span<std::uint32_t>);
template void scramble_walk(std::size_t, std::uint32_t, Rng&, std::span<std::uint8_t>);

}  // namespace korvane::common
