/*
 * Draws start boards and tests them, working in place on the caller's bytes. Both ways of drawing
 * keep the board solvable: the uniform one shuffles and repairs the parity with solvable(), the
 * scrambled one walks legal moves from the goal. Both end with is_goal(), so an episode does not
 * start already solved.
 */
#include "src/gym/start_board.h"

#include <array>
#include <utility>

namespace korvane::gym {

bool solvable(std::size_t side, const std::uint8_t* cells) {
  const std::size_t n = side * side;
  // Permutation parity by cycles, the blank standing for value n (its goal cell n-1).
  std::array<bool, 256> seen{};
  std::size_t transpositions = 0;
  std::size_t blank = 0;
  for (std::size_t start = 0; start < n; ++start) {
    if (cells[start] == 0) blank = start;
    if (seen[start]) continue;
    std::size_t len = 0;
    for (std::size_t i = start; i < n && !seen[i];) {
      seen[i] = true;
      ++len;
      const std::size_t v = cells[i];
      i = v == 0 ? n - 1 : v - 1;
    }
    transpositions += len - 1;
  }
  // A move is one transposition and shifts the blank by one cell, so the sum keeps its parity. On
  // side 2, the cells 1 2 0 3 need one transposition and the blank is one cell from its corner: 1
  // + 1 is even, solvable.
  const std::size_t distance = (side - 1 - blank / side) + (side - 1 - blank % side);
  return (transpositions + distance) % 2 == 0;
}

bool is_goal(std::size_t side, const std::uint8_t* cells) {
  const std::size_t n = side * side;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (cells[i] != i + 1) return false;
  }
  return cells[n - 1] == 0;
}

void draw_uniform(std::size_t side, Rng& rng, std::uint8_t* cells) {
  const std::size_t n = side * side;
  do {
    for (std::size_t i = 0; i < n; ++i) cells[i] = static_cast<std::uint8_t>(i);
    for (std::size_t i = n - 1; i > 0; --i) {
      std::swap(cells[i], cells[rng.below(i + 1)]);
    }
    if (!solvable(side, cells)) {
      // Swapping two tiles flips the parity and maps the unsolvable half onto the solvable one.
      std::size_t a = cells[0] == 0 ? 1 : 0;
      // The blank must stay put, or its distance would change along with the permutation. With the
      // blank in cell 1, a is 0 and b moves on to 2.
      std::size_t b = a + 1;
      if (cells[b] == 0) ++b;
      std::swap(cells[a], cells[b]);
    }
  } while (is_goal(side, cells));
}

void draw_scrambled(std::size_t side, std::uint32_t moves, Rng& rng, std::uint8_t* cells) {
  const std::size_t n = side * side;
  for (std::size_t i = 0; i + 1 < n; ++i) cells[i] = static_cast<std::uint8_t>(i + 1);
  cells[n - 1] = 0;
  std::size_t blank = n - 1;
  // The value n matches no cell, so the first move has its full choice.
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
    // A corner still has two neighbours, so dropping the undoing move leaves at least one option
    // and below() gets a valid range.
    const std::size_t target = options[rng.below(count)];
    cells[blank] = cells[target];
    cells[target] = 0;
    previous = blank;
    blank = target;
  };
  for (std::uint32_t m = 0; m < moves; ++m) move_once(false);
  // Undoing is allowed here because any move off the goal gives a board that is not the goal.
  if (is_goal(side, cells)) move_once(true);
}

}  // namespace korvane::gym
