// The 4x4 pattern sets' lookup: the policy's tables and the value of a whole board.
#include "src/solver/small/pattern_policy.h"

#include <stdexcept>

namespace korvane::solver::small {

// Fills per-table and per-tile lookup arrays from a pattern set, then values a whole board with
// them. The constructor copies no entries, only pointers into the set's storage. init decodes the
// packed board once, derives its reflection in the same pass, and ranks and looks up each table on
// both sides. lower_bound chains these steps and takes the larger sum.
PatternPolicy::PatternPolicy(const PatternSet& set) {
  tables_ = static_cast<unsigned>(set.tables.size());
  for (unsigned j = 0; j < tables_; ++j) {
    const auto& tiles = set.tables[j].tiles;
    entries_[j] = set.tables[j].entries.data();
    k_[j] = static_cast<unsigned>(tiles.size());
    layout_[j] = EntryLayout(entry_width(k_[j]), k_[j]);
    std::uint32_t w = 1;
    // Runs from the last tile back because a tile's weight is the product of the radices after it:
    // with 3 tiles the weights are 210, 14 and 1.
    for (unsigned i = k_[j]; i-- > 0;) {
      const unsigned t = tiles[i];
      tiles_[j][i] = static_cast<std::uint8_t>(t);
      table_of_[t] = static_cast<std::uint8_t>(j);
      order_[t] = static_cast<std::uint8_t>(i);
      weight_[t] = w;
      w *= kPatternCells - i;
    }
  }
  // The array starts zeroed, which would otherwise make the blank a member of table 0.
  table_of_[0] = kNone;
}

PatternPolicy::State PatternPolicy::init(std::uint64_t word) const {
  State s{};
  std::uint8_t cell_of[2][16] = {};
  unsigned blank[2] = {};
  for (unsigned c = 0; c < 16; ++c) {
    const unsigned t = cell_value(word, c);
    if (t == 0) {
      blank[0] = c;
      blank[1] = transposed(c);
      // The blank must skip the lines below, since reflected_tile(0) would wrap around; its nibble
      // in rword stays 0.
      continue;
    }
    cell_of[0][t] = static_cast<std::uint8_t>(c);
    // For example, tile 2 on cell 3 becomes tile 5 on cell 12.
    cell_of[1][reflected_tile(t)] = static_cast<std::uint8_t>(transposed(c));
    s.rword |= static_cast<std::uint64_t>(reflected_tile(t)) << (4 * transposed(c));
  }
  for (unsigned k = 0; k < 2; ++k) {
    Side& side = s.side[k];
    for (unsigned j = 0; j < tables_; ++j) {
      std::uint8_t cells[8];
      unsigned md = 0;
      std::uint32_t occupied = 0;
      for (unsigned i = 0; i < k_[j]; ++i) {
        const unsigned t = tiles_[j][i];
        // Cells go in the table's tile order, on which the rank depends.
        cells[i] = cell_of[k][t];
        md += kManhattan<4>.md[t][cells[i]];
        occupied |= 1u << cells[i];
      }
      side.index[j] = static_cast<std::uint32_t>(placement_rank(cells, k_[j]));
      side.occupied[j] = static_cast<std::uint16_t>(occupied);
      side.md[j] = static_cast<std::uint8_t>(md);
      side.value[j] = static_cast<std::uint8_t>(
          entry_cost(load_entry(entries_[j], side.index[j], layout_[j].width), layout_[j], md,
                     blank[k], occupied));
      side.sum += side.value[j];
    }
  }
  return s;
}

unsigned lower_bound(const Board& board, const PatternSet& patterns) {
  if (side_of(board) != 4) throw std::logic_error("pattern tables are for 4x4 boards");
  const PatternPolicy policy(patterns);
  return PatternPolicy::value(policy.init(pack(board)));
}

}  // namespace korvane::solver::small
