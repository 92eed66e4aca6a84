// Placement ranks of the large-side pattern tables: their count and the unranking.
#include "src/solver/large/placement.h"

namespace korvane::solver::large {

std::uint64_t placement_count(unsigned cells, unsigned k) {
  std::uint64_t n = 1;
  for (unsigned i = 0; i < k; ++i) n *= cells - i;
  return n;
}

void placement_unrank(std::uint64_t rank, unsigned k, unsigned cells, std::uint8_t* p) {
  unsigned digit[kMaxPatternTiles];
  for (unsigned i = k; i-- > 0;) {
    const unsigned base = cells - i;
    digit[i] = static_cast<unsigned>(rank % base);
    rank /= base;
  }
  std::uint64_t used = 0;
  for (unsigned i = 0; i < k; ++i) {
    // The digit-th free cell.
    unsigned cell = 0, seen = 0;
    for (;; ++cell) {
      if (used & (std::uint64_t{1} << cell)) continue;
      if (seen == digit[i]) break;
      ++seen;
    }
    p[i] = static_cast<std::uint8_t>(cell);
    used |= std::uint64_t{1} << cell;
  }
}

}  // namespace korvane::solver::large
