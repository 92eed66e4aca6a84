#include "src/solver/board.h"

namespace korvane::solver {

bool is_solvable(const Board& board) {
  const std::size_t n = board.side * board.side;
  // Parity of the permutation of tiles (blank left out), counted by cycles in O(n).
  std::vector<bool> seen(n, false);
  std::size_t transpositions = 0;
  // Position a tile value belongs at: value v at index v-1; the blank's cell is left out by
  // treating the blank as value n (index n-1).
  for (std::size_t start = 0; start < n; ++start) {
    if (seen[start]) continue;
    std::size_t len = 0;
    for (std::size_t i = start; !seen[i];) {
      seen[i] = true;
      ++len;
      const std::uint32_t v = board.cells[i];
      i = v == 0 ? n - 1 : v - 1;
    }
    transpositions += len - 1;
  }
  std::size_t blank = 0;
  while (board.cells[blank] != 0) ++blank;
  // Each move is one transposition of the blank with a tile; moving the blank to its goal
  // corner takes a number of moves of the same parity as its Manhattan distance to it.
  const std::size_t row = blank / board.side, col = blank % board.side;
  const std::size_t distance = (board.side - 1 - row) + (board.side - 1 - col);
  return (transpositions + distance) % 2 == 0;
}

}  // namespace korvane::solver
