// Random boards for tests, benchmarks and environments: uniform over the solvable boards of a
// side, the same board for the same seed on every platform.
//
// Contract: the generator is splitmix64 seeded with `seed`; a Fisher-Yates shuffle of the cells
// draws each index without bias (rejection of the few values that would favour small ones).
// An unsolvable shuffle gets its first two tiles (in row order, blank left out) swapped, which
// maps the unsolvable boards of each blank cell one-to-one onto the solvable ones, so the result
// is uniform over solvable boards. Side 1 gives {0}; side 0 or above kMaxSide throws
// std::invalid_argument; std::bad_alloc propagates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "src/solver/board.h"

namespace korvane::solver {

// splitmix64: a small, fast 64-bit generator with a full period; good enough for shuffles.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, bound) for bound >= 1.
  std::uint64_t below(std::uint64_t bound);

 private:
  std::uint64_t state_;
};

Board random_solvable_board(std::size_t side, std::uint64_t seed);

}  // namespace korvane::solver
