// The puzzle's moves on boards of rows x cols, as the solver's tests check solutions against
// them, written here independently of src/: goals (blank-last, blank-first), a mover for the
// letters U, D, L, R (where the blank goes), random walks of the blank, and the distance of every
// board reachable from a goal by breadth-first search (boards of up to 16 cells).
#ifndef KORVANE_TESTS_SOLVER_RECTANGLE_H_
#define KORVANE_TESTS_SOLVER_RECTANGLE_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tests/common/puzzle.h"

namespace korvane::testing::rectangle {

using Cells = std::vector<std::uint32_t>;

inline Cells blank_last(std::size_t rows, std::size_t cols) {
  Cells cells(rows * cols);
  for (std::size_t i = 0; i + 1 < cells.size(); ++i) cells[i] = static_cast<std::uint32_t>(i + 1);
  return cells;
}

inline Cells blank_first(std::size_t rows, std::size_t cols) {
  Cells cells(rows * cols);
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::uint32_t>(i);
  return cells;
}

// Plays the letters; how many were legal before the first that is not (moves.size(): all).
inline std::size_t play(Cells& cells, std::size_t rows, std::size_t cols, std::string_view moves) {
  std::size_t at = 0;
  while (at < cells.size() && cells[at] != 0) ++at;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const std::size_t r = at / cols, c = at % cols;
    std::size_t to = cells.size();
    if (moves[i] == 'U' && r > 0) to = at - cols;
    if (moves[i] == 'D' && r + 1 < rows) to = at + cols;
    if (moves[i] == 'L' && c > 0) to = at - 1;
    if (moves[i] == 'R' && c + 1 < cols) to = at + 1;
    if (to == cells.size()) return i;
    std::swap(cells[at], cells[to]);
    at = to;
  }
  return moves.size();
}

// Whether the letters are all legal from `cells` and end on `goal`.
inline ::testing::AssertionResult reaches(Cells cells, std::size_t rows, std::size_t cols,
                                          std::string_view moves, const Cells& goal) {
  const std::size_t played = play(cells, rows, cols, moves);
  if (played < moves.size()) {
    return ::testing::AssertionFailure()
           << "move " << played << " '" << moves[played] << "' is illegal";
  }
  if (cells != goal) return ::testing::AssertionFailure() << "the moves end off the goal";
  return ::testing::AssertionSuccess();
}

// `steps` random legal letters from `cells`, none undoing the one before (on a line's end the
// undo is the only move); played on `cells`.
inline std::string random_walk(Cells& cells, std::size_t rows, std::size_t cols, unsigned steps,
                               std::uint64_t seed) {
  std::string walk;
  if (cells.size() < 2) return walk;
  TestRandom rng(seed);
  while (walk.size() < steps) {
    std::string legal;
    for (const char m : kLetters) {
      Cells c = cells;
      if (play(c, rows, cols, std::string(1, m)) == 1) legal.push_back(m);
    }
    if (legal.size() > 1 && !walk.empty()) std::erase(legal, opposite(walk.back()));
    const char m = legal[rng.below(static_cast<std::uint32_t>(legal.size()))];
    play(cells, rows, cols, std::string(1, m));
    walk.push_back(m);
  }
  return walk;
}

// The letters that undo `walk`.
inline std::string undo(std::string_view walk) {
  std::string out;
  for (auto it = walk.rbegin(); it != walk.rend(); ++it) out.push_back(opposite(*it));
  return out;
}

// The distance to `goal` of every board that reaches it (up to 16 cells), by breadth-first
// search over boards packed a nibble a cell as board_key packs them (the first cell highest).
inline std::unordered_map<std::uint64_t, int> distances(std::size_t rows, std::size_t cols,
                                                        const Cells& goal) {
  const std::size_t n = rows * cols;
  const auto shift = [n](std::size_t cell) { return 4 * (n - 1 - cell); };
  const auto blank = [&](std::uint64_t key) {
    std::size_t at = 0;
    while ((key >> shift(at) & 15) != 0) ++at;
    return at;
  };
  std::size_t reachable = 1;  // n!/2 on two rows and columns or more
  for (std::size_t k = 3; k <= n; ++k) reachable *= k;
  std::unordered_map<std::uint64_t, int> dist;
  dist.reserve(reachable);
  std::vector<std::uint64_t> level{board_key(std::span<const std::uint32_t>(goal))};
  dist[level[0]] = 0;
  for (int d = 1; !level.empty(); ++d) {
    std::vector<std::uint64_t> next;
    for (const std::uint64_t key : level) {
      const std::size_t at = blank(key), r = at / cols, c = at % cols;
      const std::size_t targets[4] = {r > 0 ? at - cols : n, r + 1 < rows ? at + cols : n,
                                      c > 0 ? at - 1 : n, c + 1 < cols ? at + 1 : n};
      for (const std::size_t to : targets) {
        if (to == n) continue;
        const std::uint64_t tile = key >> shift(to) & 15;
        const std::uint64_t child = key - (tile << shift(to)) + (tile << shift(at));
        if (dist.emplace(child, d).second) next.push_back(child);
      }
    }
    level = std::move(next);
  }
  return dist;
}

}  // namespace korvane::testing::rectangle

#endif  // KORVANE_TESTS_SOLVER_RECTANGLE_H_
