// Heuristics of a whole board: Manhattan distance and linear conflicts, against any goal.
#include "src/solver/heuristics.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace korvane::solver {
namespace {

unsigned saturate(std::uint64_t v) {
  return v > UINT_MAX ? UINT_MAX : static_cast<unsigned>(v);
}

// The goal cell of tile v: v - 1 on the standard goal (nothing allocated for it, whatever the
// board's size), else where the goal holds v.
struct StandardGoal {
  std::size_t operator[](std::uint32_t v) const { return v - 1; }
};
struct GoalCells {
  explicit GoalCells(std::span<const std::uint32_t> goal) : at(goal.size()) {
    for (std::size_t i = 0; i < goal.size(); ++i) at[goal[i]] = i;
  }
  std::size_t operator[](std::uint32_t v) const { return at[v]; }
  std::vector<std::size_t> at;
};

template <class GoalAt>
std::uint64_t manhattan_sum(const Board& board, const GoalAt& goal_at) {
  const common::Shape shape = board.shape();
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < board.cells.size(); ++i) {
    const std::uint32_t v = board.cells[i];
    if (v == 0) continue;
    const std::size_t goal = goal_at[v];
    const std::size_t r = shape.row_of(i), c = shape.col_of(i);
    const std::size_t gr = shape.row_of(goal), gc = shape.col_of(goal);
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

namespace {

template <class GoalAt>
std::uint64_t conflict_sum(const Board& board, const GoalAt& goal_at) {
  const common::Shape shape = board.shape();
  std::uint64_t sum = manhattan_sum(board, goal_at);
  std::vector<std::uint32_t> line;
  line.reserve(std::max(shape.rows, shape.cols));
  for (std::size_t r = 0; r < shape.rows; ++r) {  // rows: tiles whose goal row is r, by goal column
    line.clear();
    for (std::size_t c = 0; c < shape.cols; ++c) {
      const std::uint32_t v = board.cells[r * shape.cols + c];
      if (v != 0 && shape.row_of(goal_at[v]) == r) {
        line.push_back(static_cast<std::uint32_t>(shape.col_of(goal_at[v])));
      }
    }
    sum += line_conflict_penalty(line);
  }
  for (std::size_t c = 0; c < shape.cols; ++c) {  // columns: tiles whose goal column is c, by row
    line.clear();
    for (std::size_t r = 0; r < shape.rows; ++r) {
      const std::uint32_t v = board.cells[r * shape.cols + c];
      if (v != 0 && shape.col_of(goal_at[v]) == c) {
        line.push_back(static_cast<std::uint32_t>(shape.row_of(goal_at[v])));
      }
    }
    sum += line_conflict_penalty(line);
  }
  return sum;
}

}  // namespace

unsigned manhattan_distance(const Board& board, std::span<const std::uint32_t> goal) {
  return saturate(goal.empty() ? manhattan_sum(board, StandardGoal{})
                               : manhattan_sum(board, GoalCells(goal)));
}

unsigned linear_conflict(const Board& board, std::span<const std::uint32_t> goal) {
  return saturate(goal.empty() ? conflict_sum(board, StandardGoal{})
                               : conflict_sum(board, GoalCells(goal)));
}

}  // namespace korvane::solver
