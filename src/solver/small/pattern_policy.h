// The 4x4 pattern sets' lookup as a policy of the packed IDA* (ida.h; the shape of a policy is in
// policies.h): the larger of the tables' sum on the board and on its reflection, kept up to date
// move by move, and the value of a whole board.
//
// Contract: the set outlives the policy; boards are checked 4x4 boards.
#pragma once

#include <cstdint>

#include "src/solver/board.h"
#include "src/solver/small/packed_board.h"
#include "src/solver/small/pattern_set.h"
#include "src/solver/small/placement.h"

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
// again, and its entry is prefetched before the children are searched.
class PatternPolicy {
 public:
  static constexpr bool kOrderChildren = true;
  static constexpr unsigned kMaxTables = 3;
  struct State {
    std::uint64_t rword;  // the reflected board, packed like the board
    std::uint32_t index[kMaxTables];
    std::uint32_t rindex[kMaxTables];
    std::uint8_t value[kMaxTables];
    std::uint8_t rvalue[kMaxTables];
    unsigned sum, rsum;
  };
  // A child whose table entries are being fetched.
  struct Pending {
    State state;
    const std::uint8_t* entry;
    const std::uint8_t* rentry;
    unsigned table, rtable;
  };

  explicit PatternPolicy(const PatternSet& set);

  State init(std::uint64_t word) const;
  static unsigned value(const State& s) { return s.sum > s.rsum ? s.sum : s.rsum; }

  Pending begin(const State& s, std::uint64_t word, std::uint64_t, unsigned tile, unsigned from,
                unsigned to, unsigned) const {
    Pending p;
    p.state = s;
    const unsigned rt = reflected_tile(tile), rfrom = transposed(from), rto = transposed(to);
    p.table = table_of_[tile];
    p.rtable = table_of_[rt];
    p.state.index[p.table] += offset(word, tile, from, to);
    p.state.rindex[p.rtable] += offset(s.rword, rt, rfrom, rto);
    p.state.rword ^= (static_cast<std::uint64_t>(rt) << (4 * rfrom)) ^
                     (static_cast<std::uint64_t>(rt) << (4 * rto));
    p.entry = entries_[p.table] + p.state.index[p.table];
    p.rentry = entries_[p.rtable] + p.state.rindex[p.rtable];
    __builtin_prefetch(p.entry);
    __builtin_prefetch(p.rentry);
    return p;
  }
  static State finish(Pending& p) {
    State& s = p.state;
    s.sum = s.sum - s.value[p.table] + *p.entry;
    s.value[p.table] = *p.entry;
    s.rsum = s.rsum - s.rvalue[p.rtable] + *p.rentry;
    s.rvalue[p.rtable] = *p.rentry;
    return s;
  }

 private:
  static constexpr std::uint8_t kNone = 0xFF;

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
