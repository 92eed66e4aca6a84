/*
 * Gives a cubic letter bound for a board side, while solve_fast throws Unsupported whatever it is
 * passed.
 */
#include "src/solver/constructive.h"

#include "src/solver/solve.h"

namespace korvane::solver {

std::uint64_t solve_fast(const Board&, std::size_t, const LetterSink&, const std::atomic<bool>*) {
  throw Unsupported("the fast solver is not built yet");
}

std::uint64_t fast_length_bound(std::size_t side) {
  // Widened first so the cube is computed in 64 bits; side 4 gives 512 + 1000 = 1512.
  const std::uint64_t n = side;
  return 8 * n * n * n + 1000;
}

}  // namespace korvane::solver
