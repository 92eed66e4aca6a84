// The entries of the 4x4 pattern tables (pattern_builder.h makes them, pattern_policy.h reads
// them): per placement of a table's k tiles, its least cost and which free cells the blank may be
// on for that cost, packed in 12 or 16 bits.
//
// An entry holds, above its low `kbits` bits, one bit per free cell (the 16 - k cells no pattern
// tile is on, in increasing order): set when the blank's region there is one of least cost. In
// the low bits it holds (cost - md) / 2, md being the Manhattan distance of the table's tiles
// (every move of a pattern tile changes md by one, so the cost has md's parity). A blank in a
// region whose bit is clear costs at least 2 more (same parity again). A set of tables uses one
// width: 12 bits when every table has 7 or 8 tiles (8 or 9 free cells), else 16; kbits is the
// width less the free cells.
//
// Contract: 12-bit entries pack two in three bytes (entry i starts at bit 12 i); tables hold an
// even number of entries (16!/(16-k)! is even), so every table ends on a byte.
#ifndef KORVANE_SOLVER_SMALL_PATTERN_ENTRY_H_
#define KORVANE_SOLVER_SMALL_PATTERN_ENTRY_H_

#include <cstdint>
#include <cstring>

#include "src/solver/small/placement.h"

namespace korvane::solver::small {

struct EntryLayout {
  unsigned width = 16;  // bits an entry: 12 or 16
  unsigned kbits = 0;   // bits of (cost - md) / 2

  constexpr EntryLayout() = default;
  constexpr EntryLayout(unsigned entry_width, unsigned tiles)
      : width(entry_width), kbits(entry_width - (16 - tiles)) {}

  std::uint32_t half_extra(std::uint32_t entry) const { return entry & ((1u << kbits) - 1); }
  std::uint32_t least_cells(std::uint32_t entry) const { return entry >> kbits; }
};

// The width of a set whose smallest table has `fewest` tiles.
constexpr unsigned entry_width(unsigned fewest) {
  return fewest >= 7 ? 12 : 16;
}

// Bytes of a table of n entries.
constexpr std::uint64_t table_bytes(std::uint64_t n, unsigned width) {
  return n * width / 8;
}

// Where entry i starts: its byte, and for 12-bit entries whether it is the upper one of its
// 16-bit window.
inline std::uint64_t entry_byte(std::uint64_t i, unsigned width) {
  return width == 16 ? 2 * i : (3 * i) >> 1;
}

// Entry i of a table.
inline std::uint32_t load_entry(const std::uint8_t* table, std::uint64_t i, unsigned width) {
  std::uint16_t w;
  std::memcpy(&w, table + entry_byte(i, width), 2);
  if (width == 16) return w;
  return (i & 1) ? static_cast<std::uint32_t>(w) >> 4 : w & 0xFFFu;
}

// Writes entries i and i + 1 (i even) of a table.
inline void store_pair(std::uint8_t* table, std::uint64_t i, unsigned width, std::uint32_t first,
                       std::uint32_t second) {
  std::uint8_t* at = table + entry_byte(i, width);
  if (width == 16) {
    const std::uint16_t w[2] = {static_cast<std::uint16_t>(first),
                                static_cast<std::uint16_t>(second)};
    std::memcpy(at, w, 4);
    return;
  }
  at[0] = static_cast<std::uint8_t>(first);
  at[1] = static_cast<std::uint8_t>((first >> 8) | (second << 4));
  at[2] = static_cast<std::uint8_t>(second >> 4);
}

// The rank of `cell` among the free cells (those not in `occupied`).
inline unsigned free_rank(unsigned cell, std::uint32_t occupied) {
  return cell - popcount16(occupied & ((1u << cell) - 1));
}

// The cost of a placement whose tiles have Manhattan distance md, with the blank on `blank` (a
// free cell), from its entry.
inline unsigned entry_cost(std::uint32_t entry, EntryLayout layout, unsigned md, unsigned blank,
                           std::uint32_t occupied) {
  const unsigned outside = ~(layout.least_cells(entry) >> free_rank(blank, occupied)) & 1u;
  return md + 2 * (layout.half_extra(entry) + outside);
}

}  // namespace korvane::solver::small

#endif  // KORVANE_SOLVER_SMALL_PATTERN_ENTRY_H_
