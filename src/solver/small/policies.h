// The heuristics of the packed IDA* (ida.h) that need no tables, as policies: Manhattan distance
// and Manhattan distance with linear conflicts, both updated per move from the parent's value.
// The pattern tables' policy is pattern_policy.h.
//
// A policy has this shape (Ida calls it on every node, so it allocates nothing):
//   State init(word)                the state of a whole board; value(state) its h
//   void begin(state, word, next, tile, from, to, direction, Pending& child)
//                                   starts the child's state in `child`: `tile` moved from
//                                   `from` (where the blank goes) to `to`, `next` the child's word
//   const State& finish(child)      completes it in place (begin may only start the work, such
//                                   as loads) and returns it
//   kOrderChildren                  whether Ida tries the children in the order of their f
//   kTranspositions                 whether Ida searches a board met again in an iteration once
// (Children are written in place, never copied once begun: a copy read back right after the
// narrow writes that begin and finish make would wait for them to reach the cache.)
// Contract: words are packed boards of side S (packed_board.h).
#ifndef KORVANE_SOLVER_SMALL_POLICIES_H_
#define KORVANE_SOLVER_SMALL_POLICIES_H_

#include <array>
#include <cstdint>
#include <vector>

#include "src/solver/small/packed_board.h"

namespace korvane::solver::small {

// md[tile][cell]: the Manhattan distance of a tile at a cell from its goal cell.
template <int S>
struct ManhattanTable {
  std::array<std::array<std::uint8_t, S * S>, S * S> md{};
  constexpr ManhattanTable() {
    for (int t = 1; t < S * S; ++t) {
      for (int c = 0; c < S * S; ++c) {
        const int gr = (t - 1) / S, gc = (t - 1) % S, r = c / S, k = c % S;
        md[t][c] =
            static_cast<std::uint8_t>((r > gr ? r - gr : gr - r) + (k > gc ? k - gc : gc - k));
      }
    }
  }
};
template <int S>
inline constexpr ManhattanTable<S> kManhattan{};

template <int S>
unsigned manhattan_of(std::uint64_t word) {
  unsigned h = 0;
  for (int c = 0; c < S * S; ++c) h += kManhattan<S>.md[cell_value(word, c)][c];
  return h;
}

// The transposed word: nibble c * S + r holds the tile of cell (r, c), so a column is a run of
// S nibbles like a row.
template <int S>
std::uint64_t transpose(std::uint64_t word) {
  std::uint64_t t = 0;
  for (int r = 0; r < S; ++r) {
    for (int c = 0; c < S; ++c) {
      t |= static_cast<std::uint64_t>(cell_value(word, r * S + c)) << (4 * (c * S + r));
    }
  }
  return t;
}

// Linear-conflict penalties of every line content: row[r][key] for the S nibbles of row r (the
// tiles of cells (r, 0..S-1)), col[c][key] for the S nibbles of column c in the transposed word.
template <int S>
struct LinePenalties {
  static constexpr int kKeys = 1 << (4 * S);
  std::vector<std::uint8_t> row, col;  // [line * kKeys + key]
  LinePenalties();
};

// The penalties of side S (2 to 4), built at first use (once, thread-safe).
template <int S>
const LinePenalties<S>& line_penalties();

template <int S>
struct ManhattanPolicy {
  static constexpr bool kOrderChildren = false;
  static constexpr bool kTranspositions = false;
  struct State {
    unsigned h;
  };
  State init(std::uint64_t word) const { return {manhattan_of<S>(word)}; }
  static unsigned value(const State& s) { return s.h; }
  // The tile moves from cell `from` (where the blank goes) to cell `to` (the blank's old cell).
  using Pending = State;
  void begin(const State& s, std::uint64_t, std::uint64_t, unsigned tile, unsigned from,
             unsigned to, unsigned, Pending& child) const {
    child.h = s.h - kManhattan<S>.md[tile][from] + kManhattan<S>.md[tile][to];
  }
  static const State& finish(const Pending& p) { return p; }
};

template <int S>
struct ConflictPolicy {
  static constexpr bool kOrderChildren = false;
  static constexpr bool kTranspositions = false;
  static constexpr int kKeys = LinePenalties<S>::kKeys;
  static constexpr std::uint64_t kMask = kKeys - 1;
  const std::uint8_t* row;
  const std::uint8_t* col;
  ConflictPolicy() : row(line_penalties<S>().row.data()), col(line_penalties<S>().col.data()) {}

  struct State {
    unsigned h;
    std::uint64_t cols;  // the transposed board
  };
  unsigned row_pen(std::uint64_t word, unsigned r) const {
    return row[r * kKeys + ((word >> (4 * S * r)) & kMask)];
  }
  unsigned col_pen(std::uint64_t cols, unsigned c) const {
    return col[c * kKeys + ((cols >> (4 * S * c)) & kMask)];
  }
  State init(std::uint64_t word) const {
    State s{manhattan_of<S>(word), transpose<S>(word)};
    for (unsigned line = 0; line < S; ++line) s.h += row_pen(word, line) + col_pen(s.cols, line);
    return s;
  }
  static unsigned value(const State& s) { return s.h; }
  using Pending = State;
  static const State& finish(const Pending& p) { return p; }
  void begin(const State& s, std::uint64_t word, std::uint64_t next, unsigned tile, unsigned from,
             unsigned to, unsigned direction, Pending& c) const {
    c.h = s.h - kManhattan<S>.md[tile][from] + kManhattan<S>.md[tile][to];
    const unsigned tf = (from % S) * S + from / S, tt = (to % S) * S + to / S;
    c.cols = s.cols ^ (static_cast<std::uint64_t>(tile) << (4 * tf)) ^
             (static_cast<std::uint64_t>(tile) << (4 * tt));
    if (direction >= 2) {  // blank went left/right: the tile changed column, its row kept order
      const unsigned c1 = from % S, c2 = to % S;
      c.h += col_pen(c.cols, c1) + col_pen(c.cols, c2) - col_pen(s.cols, c1) - col_pen(s.cols, c2);
    } else {  // blank went up/down: the tile changed row
      const unsigned r1 = from / S, r2 = to / S;
      c.h += row_pen(next, r1) + row_pen(next, r2) - row_pen(word, r1) - row_pen(word, r2);
    }
  }
};

}  // namespace korvane::solver::small

#endif  // KORVANE_SOLVER_SMALL_POLICIES_H_
