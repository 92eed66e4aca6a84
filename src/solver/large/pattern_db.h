// Additive disjoint pattern databases for the large-side search. A pattern is a few tiles; its
// table holds, for every placement of those tiles, the fewest moves OF THOSE TILES that bring
// them to their goal cells while the other tiles are indistinguishable and move for free (the
// blank's position is part of the search that builds the table and is minimised away). Tables of
// disjoint patterns add up to an admissible heuristic. The set for a side is also looked up on the
// board transposed (tile labels relabelled; the goal maps onto itself), and the larger sum is
// taken.
//
// Contract:
// - placement_rank / placement_unrank: a bijection between the placements of k distinct cells
//   out of `cells` (in tile order) and 0 .. cells!/(cells-k)! - 1.
// - build_pattern_table polls control.stop about every 64K placements and throws Stopped when it
//   fires; it uses control.thread_count() threads; the result does not depend on their number.
// - Sets: table_spec(side, size) describes a side's set for the table store (tables/store.h):
//   kind "5x5 pdb_5x5 <split>", side 5, 8-bit entries, the tables one after the other: split
//   55554, 25,806,000 bytes, built at first use and written; split 6666, 510,048,000 bytes, built
//   only by prepare.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "src/solver/large/board.h"
#include "src/solver/stop_control.h"
#include "src/solver/tables/table_set.h"

namespace korvane::solver::large {

inline constexpr unsigned kMaxPatternTiles = 6;

std::uint64_t placement_count(unsigned cells, unsigned k);

inline std::uint64_t placement_rank(const std::uint8_t* p, unsigned k, unsigned cells) {
  // Digit i: the index of p[i] among the cells the earlier tiles left free, in base cells - i.
  std::uint64_t rank = 0;
  for (unsigned i = 0; i < k; ++i) {
    unsigned digit = p[i];
    for (unsigned j = 0; j < i; ++j) digit -= p[j] < p[i];
    rank = rank * (cells - i) + digit;
  }
  return rank;
}

void placement_unrank(std::uint64_t rank, unsigned k, unsigned cells, std::uint8_t* p);

using tables::BuildControl;

// Distances of every placement of `tiles` (1 to kMaxPatternTiles distinct tiles of the side).
std::vector<std::uint8_t> build_pattern_table(std::size_t side, std::span<const std::uint8_t> tiles,
                                              const BuildControl& control);

// A side can have two sets: the small one is built at first use, the large one (stronger, much
// bigger) only by prepare.
enum class SetSize : std::uint8_t { small, large };

struct PatternSet : tables::TableSet {
  std::size_t side = 0;
  SetSize size = SetSize::small;
  std::vector<std::vector<std::uint8_t>> tiles;  // the patterns
  std::vector<std::uint8_t> storage;             // the tables one after the other, by rank
  std::vector<std::uint64_t> offset;             // where each pattern's table starts
  std::uint8_t pattern_of[kMaxCells] = {};       // pattern index of each tile

  const std::uint8_t* table(std::size_t p) const { return storage.data() + offset[p]; }
  // Appends the next pattern's table.
  void add_table(const std::vector<std::uint8_t>& t) {
    offset.push_back(storage.size());
    storage.insert(storage.end(), t.begin(), t.end());
  }
  std::span<const std::uint8_t> payload() const override { return storage; }
};

// The patterns of a side's set ({} when the side has none).
std::vector<std::vector<std::uint8_t>> pattern_partition(std::size_t side, SetSize size);
// Whether the side has pattern sets (pdb_5x5 serves it).
bool has_pattern_set(std::size_t side);
// Entries in all tables of the set (0 when none).
std::uint64_t pattern_set_entries(std::size_t side, SetSize size);

// Builds every table of a side's set (progress through control.progress).
std::shared_ptr<const PatternSet> build_pattern_set(std::size_t side, SetSize size,
                                                    const BuildControl& control);

// The side's set as the table store knows it (tables/table_set.h); REQUIRES: the side has it.
const tables::SetSpec& table_spec(std::size_t side, SetSize size);

// Heuristic over a pattern set (see heuristics.h for the shape of a heuristic).
class PatternHeuristic {
 public:
  struct Eval {
    const std::uint8_t* entry[2];  // plain, transposed
    std::uint16_t h;
    std::uint16_t sum[2];
    std::uint8_t pattern[2];
    std::uint8_t value[2];
  };
  struct Saved {
    std::uint16_t h;
    std::uint16_t sum[2];
    std::uint8_t value[2];
  };

  PatternHeuristic(const Geometry& geo, const PatternSet& set) : geo_(&geo), set_(&set) {}

  unsigned init(const Grid& grid) {
    sum_[0] = sum_[1] = 0;
    for (std::size_t p = 0; p < set_->tiles.size(); ++p) {
      value_[0][p] = lookup(grid, p, false);
      value_[1][p] = lookup(grid, p, true);
      sum_[0] = static_cast<std::uint16_t>(sum_[0] + value_[0][p]);
      sum_[1] = static_cast<std::uint16_t>(sum_[1] + value_[1][p]);
    }
    return h_ = std::max(sum_[0], sum_[1]);
  }
  // Finds the child's table entries and asks for them early; finish() reads them, so the
  // loads of several children overlap.
  Eval eval(const Grid& grid, std::uint8_t tile, std::uint8_t, std::uint8_t) const {
    Eval e;
    // On the transposed board the tile that moved is the mirror of this one.
    e.pattern[0] = set_->pattern_of[tile];
    e.pattern[1] = set_->pattern_of[geo_->mirror_tile[tile]];
    for (int s = 0; s < 2; ++s) {
      e.entry[s] = set_->table(e.pattern[s]) + index(grid, e.pattern[s], s == 1);
      __builtin_prefetch(e.entry[s]);
    }
    return e;
  }
  void finish(Eval& e) const {
    for (int s = 0; s < 2; ++s) {
      e.value[s] = *e.entry[s];
      e.sum[s] = static_cast<std::uint16_t>(sum_[s] - value_[s][e.pattern[s]] + e.value[s]);
    }
    e.h = std::max(e.sum[0], e.sum[1]);
  }
  static unsigned value(const Eval& e) { return e.h; }
  Saved commit(const Eval& e) {
    Saved s{h_, {sum_[0], sum_[1]}, {value_[0][e.pattern[0]], value_[1][e.pattern[1]]}};
    h_ = e.h;
    for (int k = 0; k < 2; ++k) {
      sum_[k] = e.sum[k];
      value_[k][e.pattern[k]] = e.value[k];
    }
    return s;
  }
  void revert(const Eval& e, const Saved& s) {
    h_ = s.h;
    for (int k = 0; k < 2; ++k) {
      sum_[k] = s.sum[k];
      value_[k][e.pattern[k]] = s.value[k];
    }
  }
  unsigned h() const { return h_; }

 private:
  std::uint8_t lookup(const Grid& grid, std::size_t p, bool transposed) const {
    return set_->table(p)[index(grid, p, transposed)];
  }
  std::uint64_t index(const Grid& grid, std::size_t p, bool transposed) const {
    const std::vector<std::uint8_t>& tiles = set_->tiles[p];
    std::uint8_t cells[kMaxPatternTiles];
    const std::size_t k = tiles.size();
    for (std::size_t i = 0; i < k; ++i) {
      cells[i] =
          transposed ? geo_->transpose[grid.pos[geo_->mirror_tile[tiles[i]]]] : grid.pos[tiles[i]];
    }
    return placement_rank(cells, static_cast<unsigned>(k), geo_->cells);
  }

  const Geometry* geo_;
  const PatternSet* set_;
  std::uint16_t h_ = 0;
  std::uint16_t sum_[2] = {};
  std::uint8_t value_[2][kMaxCells] = {};
};

}  // namespace korvane::solver::large
