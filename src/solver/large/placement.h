// Placements of the large-side search's pattern tiles and their ranks: the cells of k distinct
// tiles in their order, ranked among the cells!/(cells-k)! placements (digit i: tile i's cell
// counted among the cells the tiles before it leave free, in base cells - i).
//
// Contract: placement_rank and placement_unrank are inverse bijections between the placements of
// k (1 to kMaxPatternTiles) distinct cells out of `cells` (at most 64) and 0 ..
// placement_count(cells, k) - 1. Nothing allocates.
#ifndef KORVANE_SOLVER_LARGE_PLACEMENT_H_
#define KORVANE_SOLVER_LARGE_PLACEMENT_H_

#include <cstdint>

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

}  // namespace korvane::solver::large

#endif  // KORVANE_SOLVER_LARGE_PLACEMENT_H_
