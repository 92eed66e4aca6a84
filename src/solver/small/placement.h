// Placements of pattern tiles on the 4x4 board and their ranks. A placement is the cells of k
// tiles in their order; its rank orders it among the 16!/(16-k)! placements: tile i's cell
// counted among the cells the tiles before it leave free, in the mixed radix 16, 15, 14, ...
// (first tile most significant). The pattern tables are indexed by rank.
//
// Contract: placement_rank and placement_unrank are inverse bijections between the placements of
// k distinct cells 0..15 (1 <= k <= 8) and 0 .. placement_count(k) - 1. Nothing allocates.
#ifndef KORVANE_SOLVER_SMALL_PLACEMENT_H_
#define KORVANE_SOLVER_SMALL_PLACEMENT_H_

#include <cstdint>

namespace korvane::solver::small {

inline constexpr unsigned kPatternCells = 16;

// Bits set in a 16-bit mask, without a library call where the CPU has no popcnt instruction.
inline unsigned popcount16(std::uint32_t x) {
#if defined(__POPCNT__)
  return static_cast<unsigned>(__builtin_popcount(x));
#else
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  return (x + (x >> 8)) & 0x1Fu;
#endif
}

// 16!/(16-k)!: the number of placements of k tiles.
std::uint64_t placement_count(unsigned k);

// The rank of the placement cells[0..k-1] (distinct cells 0..15).
inline std::uint64_t placement_rank(const std::uint8_t* cells, unsigned k) {
  std::uint64_t index = 0;
  unsigned used = 0;
  for (unsigned i = 0; i < k; ++i) {
    const unsigned c = cells[i];
    const unsigned rank = c - popcount16(used & ((1u << c) - 1));
    used |= 1u << c;
    index = index * (kPatternCells - i) + rank;
  }
  return index;
}

// The placement of a rank: the inverse of placement_rank.
void placement_unrank(std::uint64_t rank, unsigned k, std::uint8_t* cells);

// Tile i goes to the ranks[i]-th cell the tiles before it leave free. The free cells are kept
// in order as the nibbles of one word; taking one out shifts the nibbles above it down.
inline void cells_of_ranks(const unsigned* ranks, unsigned k, std::uint8_t* cells) {
  std::uint64_t free = 0xFEDCBA9876543210ull;
  for (unsigned i = 0; i < k; ++i) {
    const unsigned at = 4 * ranks[i];
    cells[i] = static_cast<std::uint8_t>((free >> at) & 15u);
    const std::uint64_t below = (std::uint64_t{1} << at) - 1;
    free = (free & below) | ((free >> 4) & ~below);
  }
}

}  // namespace korvane::solver::small

#endif  // KORVANE_SOLVER_SMALL_PLACEMENT_H_
