// Placement ranks of the 4x4 pattern tables: their count and the unranking.
#include "src/solver/small/placement.h"

namespace korvane::solver::small {

std::uint64_t placement_count(unsigned k) {
  std::uint64_t n = 1;
  for (unsigned i = 0; i < k; ++i) n *= kPatternCells - i;
  return n;
}

void placement_unrank(std::uint64_t rank, unsigned k, std::uint8_t* cells) {
  unsigned ranks[16];
  for (unsigned i = k; i-- > 0;) {
    const unsigned radix = kPatternCells - i;
    ranks[i] = static_cast<unsigned>(rank % radix);
    rank /= radix;
  }
  cells_of_ranks(ranks, k, cells);
}

}  // namespace korvane::solver::small
