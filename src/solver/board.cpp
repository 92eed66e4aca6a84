#include "src/solver/board.h"

namespace korvane::solver {

ParityParts parity_parts(const Board& board) {
  const std::size_t side = board.side, n = side * side;
  // Parity of the permutation counted by its cycles in O(n): value v belongs at index v-1, the
  // blank at index n-1.
  std::vector<bool> seen(n, false);
  std::size_t transpositions = 0, blank = 0;
  for (std::size_t start = 0; start < n; ++start) {
    if (board.cells[start] == 0) blank = start;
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
  return {transpositions % 2 == 1, (side - 1 - blank / side) + (side - 1 - blank % side)};
}

bool is_solvable(const Board& board) {
  // Each move is one transposition of the blank with a tile and changes the blank's distance
  // from its goal corner by one: the two parities stay equal on every reachable board.
  const ParityParts parts = parity_parts(board);
  return parts.odd_permutation == (parts.blank_distance % 2 == 1);
}

}  // namespace korvane::solver
