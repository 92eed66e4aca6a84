// Heuristics of a whole board: Manhattan distance and linear conflicts.
#include "src/solver/heuristics.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace korvane::solver {
namespace {

unsigned saturate(std::uint64_t v) {
  return v > UINT_MAX ? UINT_MAX : static_cast<unsigned>(v);
}

std::uint64_t manhattan_sum(const Board& board) {
  const std::size_t side = board.side;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < board.cells.size(); ++i) {
    const std::uint32_t v = board.cells[i];
    if (v == 0) continue;
    const std::size_t goal = v - 1;
    const std::size_t r = i / side, c = i % side, gr = goal / side, gc = goal % side;
    sum += (r > gr ? r - gr : gr - r) + (c > gc ? c - gc : gc - c);
  }
  return sum;
}

}  // namespace

std::uint64_t line_conflict_penalty(std::span<const std::uint32_t> goal_order) {
  if (goal_order.size() < 2) return 0;
  // Longest strictly increasing subsequence by patience sorting: tails[k] is the smallest last
  // value of an increasing run of length k + 1.
  std::vector<std::uint32_t> tails;
  tails.reserve(goal_order.size());
  for (const std::uint32_t v : goal_order) {
    const auto it = std::lower_bound(tails.begin(), tails.end(), v);
    if (it == tails.end()) {
      tails.push_back(v);
    } else {
      *it = v;
    }
  }
  return 2 * static_cast<std::uint64_t>(goal_order.size() - tails.size());
}

unsigned manhattan_distance(const Board& board) {
  return saturate(manhattan_sum(board));
}

unsigned linear_conflict(const Board& board) {
  const std::size_t side = board.side;
  std::uint64_t sum = manhattan_sum(board);
  std::vector<std::uint32_t> line;
  line.reserve(side);
  for (std::size_t r = 0; r < side; ++r) {  // rows: tiles whose goal row is r, by goal column
    line.clear();
    for (std::size_t c = 0; c < side; ++c) {
      const std::uint32_t v = board.cells[r * side + c];
      if (v != 0 && (v - 1) / side == r) line.push_back(static_cast<std::uint32_t>((v - 1) % side));
    }
    sum += line_conflict_penalty(line);
  }
  for (std::size_t c = 0; c < side; ++c) {  // columns: tiles whose goal column is c, by goal row
    line.clear();
    for (std::size_t r = 0; r < side; ++r) {
      const std::uint32_t v = board.cells[r * side + c];
      if (v != 0 && (v - 1) % side == c) line.push_back(static_cast<std::uint32_t>((v - 1) / side));
    }
    sum += line_conflict_penalty(line);
  }
  return saturate(sum);
}

}  // namespace korvane::solver
