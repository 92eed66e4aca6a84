// The 4x4 pattern sets' lookup as a policy of the packed IDA* (ida.h; the shape of a policy is in
// policies.h): the larger of the tables' sum on the board and on its reflection, kept up to date
// move by move, and the value of a whole board.
//
// Contract: the set outlives the policy; boards are checked 4x4 boards.
#ifndef KORVANE_SOLVER_SMALL_PATTERN_POLICY_H_
#define KORVANE_SOLVER_SMALL_PATTERN_POLICY_H_

#include <cstdint>

#include "src/solver/board.h"
#include "src/solver/small/packed_board.h"
#include "src/solver/small/pattern_entry.h"
#include "src/solver/small/pattern_set.h"
#include "src/solver/small/placement.h"
#include "src/solver/small/policies.h"

namespace korvane::solver::small {

inline constexpr unsigned transposed(unsigned cell) {
  return (cell % 4) * 4 + cell / 4;
}
// The tile whose goal cell is the transpose of tile t's.
inline constexpr unsigned reflected_tile(unsigned t) {
  return transposed(t - 1) + 1;
}

// Pattern sets on 4x4: the larger of the tables' sum on the board and on its reflection. Each
// table's placement rank is kept and moved by the change a move makes to it (placement.h): a
// horizontal move shifts only the moved tile's rank, by one; a vertical one also depends on the
// tiles of the same table on the three cells it passes. Only the moved tile's table is looked up
// again (the blank moves through cells free for the other tables, so it stays in their regions),
// and its entry is prefetched before the children are searched. An entry gives the table's cost
// from the Manhattan distance of its tiles and the blank's cell (pattern_entry.h); both, and the
// cells the table's tiles are on, are kept per table.
class PatternPolicy {
 public:
  static constexpr bool kOrderChildren = true;
  static constexpr bool kTranspositions = true;
  static constexpr unsigned kMaxTables = 3;
  // The tables on the board or on its reflection.
  struct Side {
    std::uint32_t index[kMaxTables];
    std::uint16_t occupied[kMaxTables];  // the cells of the table's tiles
    std::uint8_t md[kMaxTables];         // their Manhattan distance
    std::uint8_t value[kMaxTables];      // the table's cost, the blank where it is
    unsigned sum;
  };
  struct State {
    std::uint64_t rword;  // the reflected board, packed like the board
    Side side[2];         // the board's and the reflection's
  };
  // A child whose table entries are being fetched: per side the table looked up again and the
  // blank's cell.
  struct Pending {
    State state;
    std::uint8_t table[2];
    std::uint8_t blank[2];
  };

  explicit PatternPolicy(const PatternSet& set);

  State init(std::uint64_t word) const;
  static unsigned value(const State& s) {
    return s.side[0].sum > s.side[1].sum ? s.side[0].sum : s.side[1].sum;
  }

  void begin(const State& s, std::uint64_t word, std::uint64_t, unsigned tile, unsigned from,
             unsigned to, unsigned, Pending& p) const {
    p.state = s;
    move(p, 0, word, tile, from, to);
    const unsigned rt = reflected_tile(tile), rfrom = transposed(from), rto = transposed(to);
    move(p, 1, s.rword, rt, rfrom, rto);
    p.state.rword ^= (static_cast<std::uint64_t>(rt) << (4 * rfrom)) ^
                     (static_cast<std::uint64_t>(rt) << (4 * rto));
  }
  const State& finish(Pending& p) const {
    for (unsigned k = 0; k < 2; ++k) {
      Side& side = p.state.side[k];
      const unsigned t = p.table[k];
      const unsigned cost = entry_cost(load_entry(entries_[t], side.index[t], layout_[t].width),
                                       layout_[t], side.md[t], p.blank[k], side.occupied[t]);
      side.sum = side.sum - side.value[t] + cost;
      side.value[t] = static_cast<std::uint8_t>(cost);
    }
    return p.state;
  }

 private:
  static constexpr std::uint8_t kNone = 0xFF;

  // One side of a move: `tile` from `from` to `to` on `word` (the board or its reflection).
  void move(Pending& p, unsigned k, std::uint64_t word, unsigned tile, unsigned from,
            unsigned to) const {
    Side& side = p.state.side[k];
    const unsigned t = table_of_[tile];
    side.index[t] += offset(word, tile, from, to);
    side.occupied[t] = static_cast<std::uint16_t>(side.occupied[t] ^ (1u << from) ^ (1u << to));
    side.md[t] = static_cast<std::uint8_t>(side.md[t] - kManhattan<4>.md[tile][from] +
                                           kManhattan<4>.md[tile][to]);
    p.table[k] = static_cast<std::uint8_t>(t);
    p.blank[k] = static_cast<std::uint8_t>(from);
    __builtin_prefetch(entries_[t] + entry_byte(side.index[t], layout_[t].width));
  }

  // The change of the index of tile's table when it moves from `from` to `to` on `word`
  // (unsigned arithmetic: the sum wraps back into range).
  std::uint32_t offset(std::uint64_t word, unsigned tile, unsigned from, unsigned to) const {
    const std::uint32_t w = weight_[tile];
    if (to == from + 1) return w;
    if (from == to + 1) return 0u - w;
    const unsigned low = from < to ? from : to, table = table_of_[tile], order = order_[tile];
    std::uint32_t steps = 4 * w;
    for (unsigned c = low + 1; c < low + 4; ++c) {
      const unsigned u = cell_value(word, c);
      if (table_of_[u] != table) continue;
      steps += order_[u] < order ? 0u - w : weight_[u];
    }
    return to > from ? steps : 0u - steps;
  }

  unsigned tables_ = 0;
  const std::uint8_t* entries_[kMaxTables] = {};
  EntryLayout layout_[kMaxTables] = {};
  unsigned k_[kMaxTables] = {};
  std::uint8_t tiles_[kMaxTables][8] = {};
  std::uint8_t table_of_[16] = {};
  std::uint8_t order_[16] = {};
  std::uint32_t weight_[16] = {};
};

// The set's value on a 4x4 board, as the incremental policy computes it at a search's start
// (tests check it against the values computed from scratch).
unsigned lower_bound(const Board& board, const PatternSet& patterns);

}  // namespace korvane::solver::small

#endif  // KORVANE_SOLVER_SMALL_PATTERN_POLICY_H_
