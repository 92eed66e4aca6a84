// What the gym's GoogleTest cases share: the sides they run over, boards as the tests' own rules
// (tests/common/puzzle.h) make them, an independent solvability check and the Manhattan distance.
#ifndef KORVANE_TESTS_GYM_GYM_TEST_SUPPORT_H_
#define KORVANE_TESTS_GYM_GYM_TEST_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "tests/common/puzzle.h"

namespace korvane::testing {

using Cells = std::vector<std::uint8_t>;

inline constexpr std::size_t kSides[] = {2, 3, 4, 5, 8, 16};

inline std::string side_name(const ::testing::TestParamInfo<std::size_t>& info) {
  return "Side" + std::to_string(info.param);
}

inline Cells walk(std::size_t side, unsigned steps, std::uint64_t seed) {
  return random_walk<std::uint8_t>(side, steps, seed);
}

// The goal with the blank moved once left: one R from solved.
inline Cells one_from_goal(std::size_t side) {
  Cells cells = goal_cells<std::uint8_t>(side);
  move_blank(cells, side, 'L');
  return cells;
}

inline bool goal(const Cells& cells) {
  return is_goal(std::span<const std::uint8_t>(cells));
}

inline std::int64_t manhattan_of(const Cells& cells, std::size_t side) {
  std::int64_t h = 0;
  for (std::size_t pos = 0; pos < cells.size(); ++pos) {
    if (cells[pos] == 0) continue;
    const std::size_t home = cells[pos] - 1u;
    h += std::abs(static_cast<std::int64_t>(pos / side) - static_cast<std::int64_t>(home / side));
    h += std::abs(static_cast<std::int64_t>(pos % side) - static_cast<std::int64_t>(home % side));
  }
  return h;
}

// Solvable by counting inversions of the tiles and the blank's row from the bottom.
inline bool solvable_by_inversions(const Cells& cells, std::size_t side) {
  std::size_t inversions = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    for (std::size_t j = i + 1; j < cells.size(); ++j) {
      inversions += cells[i] != 0 && cells[j] != 0 && cells[i] > cells[j];
    }
  }
  const std::size_t blank_row_from_bottom =
      side - blank_of(std::span<const std::uint8_t>(cells)) / side;
  if (side % 2 == 1) return inversions % 2 == 0;
  return (inversions + blank_row_from_bottom) % 2 == 1;
}

inline bool is_permutation_of_cells(const Cells& cells) {
  std::vector<bool> seen(cells.size(), false);
  for (const std::uint8_t v : cells) {
    if (v >= cells.size() || seen[v]) return false;
    seen[v] = true;
  }
  return true;
}

}  // namespace korvane::testing

#endif  // KORVANE_TESTS_GYM_GYM_TEST_SUPPORT_H_
