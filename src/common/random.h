// The random generator of the solver and the environments: xoshiro256** seeded through
// splitmix64 from one 64-bit seed. Small (32 bytes), fast, and the same stream on every platform,
// so a seed names the same boards everywhere.
//
// Contract: below(n) is exactly uniform over 0..n-1 for every n >= 1 (rejection sampling; for
// n <= 2^32 one 32-bit draw usually suffices). The state is plain data: copying an Rng copies its
// stream.
#ifndef KORVANE_COMMON_RANDOM_H_
#define KORVANE_COMMON_RANDOM_H_

#include <array>
#include <cstdint>

namespace korvane::common {

// One step of splitmix64 over `state`: the seeding stage, which spreads any seed (0 included)
// over the generator's whole state.
std::uint64_t splitmix64(std::uint64_t& state);

class Rng {
 public:
  explicit Rng(std::uint64_t seed = 0) { seed_with(seed); }

  void seed_with(std::uint64_t seed);
  std::uint64_t next();
  // Uniform in 0..n-1. REQUIRES: n >= 1.
  std::uint64_t below(std::uint64_t n);

  std::array<std::uint64_t, 4> state{};
};

}  // namespace korvane::common

#endif  // KORVANE_COMMON_RANDOM_H_
