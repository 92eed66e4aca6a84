// The puzzle's rules as the GoogleTest suites check the libraries against them, written here
// independently of src/: the goal, a mover for letters (U, D, L, R: where the blank goes) and for
// action indices (0..3 in that order), random walks from the goal by a generator of the tests'
// own, the exact distance of every board of a small side by breadth-first search, and of a board
// of any side a few moves from the goal by a search from both ends.
//
// Boards are side*side cells in row order, 0 the blank, of any integer cell type; the functions
// taking rows and cols serve boards of rows*cols cells, which the square ones call.
#ifndef KORVANE_TESTS_COMMON_PUZZLE_H_
#define KORVANE_TESTS_COMMON_PUZZLE_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvane::testing {

inline constexpr char kLetters[4] = {'U', 'D', 'L', 'R'};

inline char opposite(char letter) {
  return letter == 'U' ? 'D' : letter == 'D' ? 'U' : letter == 'L' ? 'R' : 'L';
}

template <class Cell = std::uint32_t>
std::vector<Cell> goal_cells(std::size_t rows, std::size_t cols) {
  std::vector<Cell> cells(rows * cols);
  for (std::size_t i = 0; i + 1 < cells.size(); ++i) cells[i] = static_cast<Cell>(i + 1);
  return cells;
}

template <class Cell = std::uint32_t>
std::vector<Cell> goal_cells(std::size_t side) {
  return goal_cells<Cell>(side, side);
}

template <class Cell>
bool is_goal(std::span<const Cell> cells) {
  for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
    if (cells[i] != i + 1) return false;
  }
  return !cells.empty() && cells.back() == 0;
}

template <class Cell>
std::size_t blank_of(std::span<const Cell> cells) {
  std::size_t at = 0;
  while (at < cells.size() && cells[at] != 0) ++at;
  return at;
}

// The cell next to `at` by `letter` on a board of rows x cols, or rows*cols when there is none.
inline std::size_t step_from(std::size_t at, std::size_t rows, std::size_t cols, char letter) {
  const std::size_t n = rows * cols;
  if (at >= n) return n;
  const std::size_t r = at / cols, c = at % cols;
  if (letter == 'U' && r > 0) return at - cols;
  if (letter == 'D' && r + 1 < rows) return at + cols;
  if (letter == 'L' && c > 0) return at - 1;
  if (letter == 'R' && c + 1 < cols) return at + 1;
  return n;
}

// The cell the blank reaches by `letter`, or cells.size() when it would leave the board or the
// letter is not a direction.
template <class Cell>
std::size_t target_of(std::span<const Cell> cells, std::size_t rows, std::size_t cols,
                      char letter) {
  if (cells.size() != rows * cols) return cells.size();
  return step_from(blank_of(cells), rows, cols, letter);
}

template <class Cell>
std::size_t target_of(std::span<const Cell> cells, std::size_t side, char letter) {
  return target_of(cells, side, side, letter);
}

// Moves the blank by one letter; false (and nothing moved) when the move is illegal.
template <class Cell>
bool move_blank(std::span<Cell> cells, std::size_t rows, std::size_t cols, char letter) {
  const std::size_t at = blank_of(std::span<const Cell>(cells));
  const std::size_t to = target_of(std::span<const Cell>(cells), rows, cols, letter);
  if (to == cells.size()) return false;
  cells[at] = cells[to];
  cells[to] = 0;
  return true;
}

template <class Cell>
bool move_blank(std::span<Cell> cells, std::size_t side, char letter) {
  return move_blank(cells, side, side, letter);
}

template <class Cell>
bool move_blank(std::vector<Cell>& cells, std::size_t rows, std::size_t cols, char letter) {
  return move_blank(std::span<Cell>(cells), rows, cols, letter);
}

template <class Cell>
bool move_blank(std::vector<Cell>& cells, std::size_t side, char letter) {
  return move_blank(std::span<Cell>(cells), side, side, letter);
}

// Plays the letters on `cells` (the blank found once, so that long solutions on large boards
// replay fast) and returns how many were played: moves.size(), or the index of the first one
// that is illegal (nothing moved for it or after it).
template <class Cell>
std::size_t play(std::vector<Cell>& cells, std::size_t rows, std::size_t cols,
                 std::string_view moves) {
  const std::size_t n = cells.size();
  std::size_t at = blank_of(std::span<const Cell>(cells));
  if (at == n || n != rows * cols) return 0;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const std::size_t to = step_from(at, rows, cols, moves[i]);
    if (to == n) return i;
    cells[at] = cells[to];
    cells[to] = 0;
    at = to;
  }
  return moves.size();
}

template <class Cell>
std::size_t play(std::vector<Cell>& cells, std::size_t side, std::string_view moves) {
  return play(cells, side, side, moves);
}

// Whether the letters are all legal from `start` and end on the goal.
template <class Cell>
::testing::AssertionResult solves(std::vector<Cell> cells, std::size_t rows, std::size_t cols,
                                  std::string_view moves) {
  const std::size_t played = play(cells, rows, cols, moves);
  if (played < moves.size()) {
    return ::testing::AssertionFailure()
           << "move " << played << " '" << moves[played] << "' is illegal";
  }
  if (!is_goal(std::span<const Cell>(cells))) {
    return ::testing::AssertionFailure() << "the moves end off the goal";
  }
  return ::testing::AssertionSuccess();
}

template <class Cell>
::testing::AssertionResult solves(std::vector<Cell> cells, std::size_t side,
                                  std::string_view moves) {
  return solves(std::move(cells), side, side, moves);
}

// A 64-bit linear congruential generator: the tests' own, so that they do not depend on the
// library's generator.
class TestRandom {
 public:
  explicit TestRandom(std::uint64_t seed) : x_(seed * 6364136223846793005ULL + 1) {}
  std::uint32_t below(std::uint32_t n) {
    x_ = x_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>((x_ >> 33) % n);
  }

 private:
  std::uint64_t x_;
};

// The goal after `steps` random legal blank moves, none undoing the one before.
template <class Cell = std::uint32_t>
std::vector<Cell> random_walk(std::size_t rows, std::size_t cols, unsigned steps,
                              std::uint64_t seed) {
  std::vector<Cell> cells = goal_cells<Cell>(rows, cols);
  if (rows < 2 && cols < 2) return cells;
  TestRandom rng(seed);
  char last = 0;
  for (unsigned done = 0; done < steps;) {
    const char m = kLetters[rng.below(4)];
    // On one row or one column the only way on may undo the last move.
    if (last != 0 && m == opposite(last) && rows > 1 && cols > 1) continue;
    if (!move_blank(cells, rows, cols, m)) continue;
    last = m;
    ++done;
  }
  return cells;
}

template <class Cell = std::uint32_t>
std::vector<Cell> random_walk(std::size_t side, unsigned steps, std::uint64_t seed) {
  return random_walk<Cell>(side, side, steps, seed);
}

// A board of up to 16 cells as one word, 4 bits a cell: the key of the distance maps.
template <class Cell>
std::uint64_t board_key(std::span<const Cell> cells) {
  std::uint64_t key = 0;
  for (const Cell v : cells) key = key << 4 | static_cast<std::uint64_t>(v);
  return key;
}

// The distance from the goal of every board reachable from it (1 to 3 rows and columns; 181,440
// boards on 3x3), by breadth-first search; built once per shape.
inline const std::unordered_map<std::uint64_t, int>& bfs_distances(std::size_t rows,
                                                                   std::size_t cols) {
  static std::unordered_map<std::uint64_t, int> tables[4][4];
  std::unordered_map<std::uint64_t, int>& dist = tables[rows][cols];
  if (!dist.empty()) return dist;
  std::deque<std::vector<std::uint8_t>> queue{goal_cells<std::uint8_t>(rows, cols)};
  dist[board_key(std::span<const std::uint8_t>(queue.front()))] = 0;
  while (!queue.empty()) {
    const std::vector<std::uint8_t> b = queue.front();
    queue.pop_front();
    const int d = dist[board_key(std::span<const std::uint8_t>(b))];
    for (const char m : kLetters) {
      std::vector<std::uint8_t> next = b;
      if (!move_blank(next, rows, cols, m)) continue;
      if (dist.emplace(board_key(std::span<const std::uint8_t>(next)), d + 1).second) {
        queue.push_back(std::move(next));
      }
    }
  }
  return dist;
}

inline const std::unordered_map<std::uint64_t, int>& bfs_distances(std::size_t side) {
  return bfs_distances(side, side);
}

template <class Cell>
int bfs_distance(std::span<const Cell> cells, std::size_t side) {
  const auto& dist = bfs_distances(side);
  const auto it = dist.find(board_key(cells));
  return it == dist.end() ? -1 : it->second;
}

// The exact distance from the goal of a board some moves from it, on any side: breadth-first
// from the board and from the goal at once, a level of the smaller frontier at a time, until they
// meet (the states within about half the distance of either end are kept, so boards up to about
// 20 moves away). -1 when the goal cannot be reached.
template <class Cell>
int bidirectional_distance(std::span<const Cell> cells, std::size_t side) {
  using State = std::vector<Cell>;
  const auto key = [](const State& s) {
    return std::string(reinterpret_cast<const char*>(s.data()), s.size() * sizeof(Cell));
  };
  std::vector<State> frontier[2] = {{State(cells.begin(), cells.end())}, {goal_cells<Cell>(side)}};
  std::unordered_map<std::string, int> seen[2];
  seen[0][key(frontier[0][0])] = 0;
  seen[1][key(frontier[1][0])] = 0;
  if (seen[1].count(key(frontier[0][0])) != 0) return 0;
  int depth[2] = {0, 0};
  while (!frontier[0].empty() && !frontier[1].empty()) {
    const int k = frontier[0].size() <= frontier[1].size() ? 0 : 1;
    std::vector<State> next;
    int best = -1;
    for (const State& s : frontier[k]) {
      for (const char m : kLetters) {
        State t = s;
        if (!move_blank(t, side, m)) continue;
        const std::string t_key = key(t);
        // Every path found here is no shorter than the shortest, which is found at this level
        // at the latest: the smallest is the distance.
        if (const auto it = seen[1 - k].find(t_key); it != seen[1 - k].end()) {
          const int d = depth[k] + 1 + it->second;
          if (best < 0 || d < best) best = d;
        }
        if (seen[k].emplace(t_key, depth[k] + 1).second) next.push_back(std::move(t));
      }
    }
    if (best >= 0) return best;
    frontier[k] = std::move(next);
    ++depth[k];
  }
  return -1;
}

}  // namespace korvane::testing

#endif  // KORVANE_TESTS_COMMON_PUZZLE_H_
