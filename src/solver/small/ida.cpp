#include "src/solver/small/ida.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "src/solver/heuristics.h"
#include "src/solver/small/packed_board.h"
#include "src/solver/small/pattern_db.h"

namespace korvane::solver::small {
namespace {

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
  LinePenalties() : row(S * kKeys), col(S * kKeys) {
    std::uint32_t order[S];
    for (int line = 0; line < S; ++line) {
      for (int key = 0; key < kKeys; ++key) {
        std::size_t nr = 0, nc = 0;
        std::uint32_t corder[S];
        for (int j = 0; j < S; ++j) {
          const int v = (key >> (4 * j)) & 15;
          if (v == 0 || v >= S * S) continue;
          if ((v - 1) / S == line) order[nr++] = static_cast<std::uint32_t>((v - 1) % S);
          if ((v - 1) % S == line) corder[nc++] = static_cast<std::uint32_t>((v - 1) / S);
        }
        row[line * kKeys + key] = static_cast<std::uint8_t>(line_conflict_penalty({order, nr}));
        col[line * kKeys + key] = static_cast<std::uint8_t>(line_conflict_penalty({corder, nc}));
      }
    }
  }
};

template <int S>
const LinePenalties<S>& line_penalties() {
  static const LinePenalties<S> table;  // built once, thread-safe
  return table;
}

template <int S>
struct ManhattanPolicy {
  static constexpr bool kOrderChildren = false;
  struct State {
    unsigned h;
  };
  State init(std::uint64_t word) const { return {manhattan_of<S>(word)}; }
  static unsigned value(const State& s) { return s.h; }
  // The tile moves from cell `from` (where the blank goes) to cell `to` (the blank's old cell).
  using Pending = State;
  State begin(const State& s, std::uint64_t, std::uint64_t, unsigned tile, unsigned from,
              unsigned to, unsigned) const {
    return {s.h - kManhattan<S>.md[tile][from] + kManhattan<S>.md[tile][to]};
  }
  static State finish(const Pending& p) { return p; }
};

template <int S>
struct ConflictPolicy {
  static constexpr bool kOrderChildren = false;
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
  static State finish(const Pending& p) { return p; }
  State begin(const State& s, std::uint64_t word, std::uint64_t next, unsigned tile, unsigned from,
              unsigned to, unsigned direction) const {
    State c;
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
    return c;
  }
};

inline constexpr unsigned transposed(unsigned cell) {
  return (cell % 4) * 4 + cell / 4;
}
// The tile whose goal cell is the transpose of tile t's.
inline constexpr unsigned reflected_tile(unsigned t) {
  return transposed(t - 1) + 1;
}

// Pattern sets on 4x4: the larger of the tables' sum on the board and on its reflection. Each
// table's placement index is kept and moved by the change a move makes to it (pattern_db.h's
// ranking): a horizontal move shifts only the moved tile's rank, by one; a vertical one also
// depends on the tiles of the same table on the three cells it passes. Only the moved tile's
// table is looked up again, and its entry is prefetched before the children are searched.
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

  explicit PatternPolicy(const PatternSet& set) {
    tables_ = static_cast<unsigned>(set.tables.size());
    for (unsigned j = 0; j < tables_; ++j) {
      const auto& tiles = set.tables[j].tiles;
      entries_[j] = set.tables[j].entries.data();
      k_[j] = static_cast<unsigned>(tiles.size());
      std::uint32_t w = 1;
      for (unsigned i = k_[j]; i-- > 0;) {
        const unsigned t = tiles[i];
        tiles_[j][i] = static_cast<std::uint8_t>(t);
        table_of_[t] = static_cast<std::uint8_t>(j);
        order_[t] = static_cast<std::uint8_t>(i);
        weight_[t] = w;
        w *= kPatternCells - i;
      }
    }
    table_of_[0] = kNone;
  }

  State init(std::uint64_t word) const {
    State s{};
    std::uint8_t cell_of[16] = {}, rcell_of[16] = {};
    for (unsigned c = 0; c < 16; ++c) {
      const unsigned t = cell_value(word, c);
      if (t == 0) continue;
      cell_of[t] = static_cast<std::uint8_t>(c);
      rcell_of[reflected_tile(t)] = static_cast<std::uint8_t>(transposed(c));
      s.rword |= static_cast<std::uint64_t>(reflected_tile(t)) << (4 * transposed(c));
    }
    for (unsigned j = 0; j < tables_; ++j) {
      std::uint8_t cells[8], rcells[8];
      for (unsigned i = 0; i < k_[j]; ++i) {
        cells[i] = cell_of[tiles_[j][i]];
        rcells[i] = rcell_of[tiles_[j][i]];
      }
      s.index[j] = static_cast<std::uint32_t>(placement_index(cells, k_[j]));
      s.rindex[j] = static_cast<std::uint32_t>(placement_index(rcells, k_[j]));
      s.value[j] = entries_[j][s.index[j]];
      s.rvalue[j] = entries_[j][s.rindex[j]];
      s.sum += s.value[j];
      s.rsum += s.rvalue[j];
    }
    return s;
  }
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

template <int S, class Policy>
class Ida {
 public:
  static constexpr std::uint64_t kPoll = 4096;

  Ida(const Policy& policy, std::int64_t weight_num, std::int64_t weight_den,
      const StopControl& stop)
      : policy_(policy), wn_(weight_num), wd_(weight_den), stop_(stop) {}

  SearchResult run(std::uint64_t word) {
    const unsigned blank = blank_cell(word, S * S);
    const typename Policy::State start = policy_.init(word);
    SearchResult result;
    result.lower_bound = Policy::value(start);
    if (word == kGeometry<S>.goal) return result;
    std::int64_t bound = f_of(0, Policy::value(start));
    for (;;) {
      // The deepest path the threshold allows: g * wd <= bound.
      const std::int64_t depth = bound / wd_ + 2;
      if (depth > 100000) throw std::logic_error("search threshold out of range");
      path_.assign(static_cast<std::size_t>(depth), 0);
      next_bound_ = std::numeric_limits<std::int64_t>::max();
      bound_ = bound;
      if (dfs(word, blank, 0, 4, start)) break;
      if (next_bound_ == std::numeric_limits<std::int64_t>::max()) {
        throw std::logic_error("search space exhausted: the board is not solvable");
      }
      bound = next_bound_;
    }
    result.moves.reserve(length_);
    for (unsigned i = 0; i < length_; ++i) result.moves.push_back(kLetters[path_[i]]);
    result.nodes = nodes_;
    return result;
  }

 private:
  std::int64_t f_of(unsigned g, unsigned h) const {
    return static_cast<std::int64_t>(g) * wd_ + static_cast<std::int64_t>(h) * wn_;
  }

  bool dfs(std::uint64_t word, unsigned blank, unsigned g, unsigned previous,
           const typename Policy::State& state) {
    if (Policy::value(state) == 0 && word == kGeometry<S>.goal) {
      length_ = g;
      return true;
    }
    if ((++nodes_ & (kPoll - 1)) == 0) stop_.check();
    const MoveList& moves = kGeometry<S>.moves[blank][previous];
    const unsigned n = moves.count;
    // First every child's heuristic work is started (pattern tables prefetch their entries),
    // then the children are finished and searched in order.
    typename Policy::Pending pending[4];
    std::uint64_t nexts[4];
    const std::uint8_t* dirs = moves.direction;
    for (unsigned i = 0; i < n; ++i) {
      const unsigned to = moves.to[i];
      const unsigned tile = cell_value(word, to);
      nexts[i] = slide(word, blank, to);
      pending[i] = policy_.begin(state, word, nexts[i], tile, to, blank, dirs[i]);
    }
    if constexpr (Policy::kOrderChildren) {
      // Children in the order of their f (then U, D, L, R): the last iteration meets the goal
      // sooner. The first child over the bound ends the loop; its f is the smallest over it.
      typename Policy::State states[4];
      std::int64_t fs[4];
      unsigned order[4];
      for (unsigned i = 0; i < n; ++i) {
        states[i] = Policy::finish(pending[i]);
        fs[i] = f_of(g + 1, Policy::value(states[i]));
        unsigned j = i;
        for (; j > 0 && fs[order[j - 1]] > fs[i]; --j) order[j] = order[j - 1];
        order[j] = i;
      }
      for (unsigned k = 0; k < n; ++k) {
        const unsigned i = order[k];
        if (fs[i] > bound_) {
          if (fs[i] < next_bound_) next_bound_ = fs[i];
          break;
        }
        path_[g] = dirs[i];
        if (dfs(nexts[i], moves.to[i], g + 1, dirs[i], states[i])) {
          return true;
        }
      }
      return false;
    }
    for (unsigned i = 0; i < n; ++i) {
      const typename Policy::State child = Policy::finish(pending[i]);
      const std::int64_t f = f_of(g + 1, Policy::value(child));
      if (f > bound_) {
        if (f < next_bound_) next_bound_ = f;
        continue;
      }
      path_[g] = dirs[i];
      if (dfs(nexts[i], moves.to[i], g + 1, dirs[i], child)) {
        return true;
      }
    }
    return false;
  }

  const Policy& policy_;
  std::int64_t wn_, wd_;  // weight = wn_ / wd_
  const StopControl& stop_;
  std::vector<std::uint8_t> path_;
  std::int64_t bound_ = 0, next_bound_ = 0;
  std::uint64_t nodes_ = 0;
  unsigned length_ = 0;
};

// The weight (finite, >= 1) as a fraction wn / wd no larger than it (so the length bound still
// holds).
void weight_fraction(double weight, std::int64_t& wn, std::int64_t& wd) {
  if (weight == 1.0) {
    wn = wd = 1;
    return;
  }
  weight = std::min(weight, kMaxWeight);
  wd = 1024;
  wn = static_cast<std::int64_t>(std::floor(weight * 1024.0));
}

template <int S>
SearchResult search_side(const Board& board, Heuristic heuristic, double weight,
                         const StopControl& stop) {
  std::int64_t wn, wd;
  weight_fraction(weight, wn, wd);
  const std::uint64_t word = pack(board);
  if (heuristic == Heuristic::manhattan) {
    const ManhattanPolicy<S> policy;
    return Ida<S, ManhattanPolicy<S>>(policy, wn, wd, stop).run(word);
  }
  if (heuristic == Heuristic::linear_conflict) {
    const ConflictPolicy<S> policy;
    return Ida<S, ConflictPolicy<S>>(policy, wn, wd, stop).run(word);
  }
  throw std::logic_error("this heuristic has no packed search");
}

}  // namespace

SearchResult search(const Board& board, const PatternSet& patterns, double weight,
                    const StopControl& stop) {
  if (board.side != 4) throw std::logic_error("pattern tables are for 4x4 boards");
  std::int64_t wn, wd;
  weight_fraction(weight, wn, wd);
  const PatternPolicy policy(patterns);
  return Ida<4, PatternPolicy>(policy, wn, wd, stop).run(pack(board));
}

unsigned lower_bound(const Board& board, const PatternSet& patterns) {
  if (board.side != 4) throw std::logic_error("pattern tables are for 4x4 boards");
  const PatternPolicy policy(patterns);
  return PatternPolicy::value(policy.init(pack(board)));
}

SearchResult search(const Board& board, Heuristic heuristic, double weight,
                    const StopControl& stop) {
  switch (board.side) {
    case 2:
      return search_side<2>(board, heuristic, weight, stop);
    case 3:
      return search_side<3>(board, heuristic, weight, stop);
    case 4:
      return search_side<4>(board, heuristic, weight, stop);
    default:
      throw std::logic_error("the packed search serves sides 2 to 4");
  }
}

}  // namespace korvane::solver::small
