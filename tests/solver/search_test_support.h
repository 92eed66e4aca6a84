// Helpers the search tests share: an independent mover over plain boards, scrambles made by
// random blank walks, and a table directory shared by the test processes.
#pragma once

#include <unistd.h>
#include <cstddef>
#include <cstdint>

#include <filesystem>
#include <string>

#include "src/solver/board.h"
#include "src/solver/options.h"
#include "src/solver/solve.h"

namespace korvane::solver::testing {

// Default options but for the heuristic.
inline SearchOptions with_heuristic(Heuristic h) {
  SearchOptions o;
  o.heuristic = h;
  return o;
}

inline Board goal_board(std::size_t side) {
  Board b;
  b.side = side;
  b.cells.resize(side * side);
  for (std::size_t i = 0; i + 1 < side * side; ++i) b.cells[i] = static_cast<std::uint32_t>(i + 1);
  if (!b.cells.empty()) b.cells.back() = 0;
  return b;
}

inline bool is_goal(const Board& b) {
  return b.cells == goal_board(b.side).cells;
}

// Applies letters naming where the blank goes; false on a letter that leaves the board or is
// not one of U, D, L, R.
inline bool apply_moves(Board& b, const std::string& moves) {
  std::size_t blank = 0;
  while (b.cells[blank] != 0) ++blank;
  const std::size_t s = b.side;
  for (const char m : moves) {
    const std::size_t r = blank / s, c = blank % s;
    std::size_t to;
    if (m == 'U' && r > 0) {
      to = blank - s;
    } else if (m == 'D' && r + 1 < s) {
      to = blank + s;
    } else if (m == 'L' && c > 0) {
      to = blank - 1;
    } else if (m == 'R' && c + 1 < s) {
      to = blank + 1;
    } else {
      return false;
    }
    b.cells[blank] = b.cells[to];
    b.cells[to] = 0;
    blank = to;
  }
  return true;
}

// The goal after `steps` random blank moves that never undo the previous one (a simple linear
// congruential generator, so the tests do not depend on the library's own).
inline Board scrambled(std::size_t side, unsigned steps, std::uint64_t seed) {
  Board b = goal_board(side);
  std::uint64_t x = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  char last = 0;
  const auto opposite = [](char m) {
    return m == 'U' ? 'D' : m == 'D' ? 'U' : m == 'L' ? 'R' : 'L';
  };
  for (unsigned done = 0; done < steps;) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    const char m = "UDLR"[(x >> 33) & 3];
    if (last != 0 && m == opposite(last)) continue;
    Board copy = b;
    if (!apply_moves(copy, std::string(1, m))) continue;
    b = copy;
    last = m;
    ++done;
  }
  return b;
}

// Prepares the default 4x4 tables in a directory shared by the test processes of this user (the
// store's directory from then on), so they are built once and then read from their files.
inline void use_shared_tables() {
  static const bool prepared = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("korvane-solver-test-tables-" + std::to_string(::getuid()));
    SearchOptions o;
    o.cache_directory = dir.string();
    for (const Heuristic h : {Heuristic::pdb_555, Heuristic::pdb_663}) {
      o.heuristic = h;
      prepare(o, false);
    }
    return true;
  }();
  (void)prepared;
}

}  // namespace korvane::solver::testing
