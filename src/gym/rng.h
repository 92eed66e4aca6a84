// The environments' random number generator: xoshiro256** seeded through splitmix64 from one
// 64-bit seed. Small (32 bytes), fast, and the same stream on every platform, so a seed names
// the same start boards everywhere.
//
// Contract: below(n) is exactly uniform over 0..n-1 for 1 <= n <= 2^32 (rejection sampling).
// The state is plain data: copying an Rng copies its stream.
#pragma once

#include <array>
#include <cstdint>

namespace korvane::gym {

class Rng {
 public:
  explicit Rng(std::uint64_t seed = 0) { seed_with(seed); }

  void seed_with(std::uint64_t seed);
  std::uint64_t next();
  // Uniform in 0..n-1. REQUIRES: 1 <= n <= 2^32.
  std::uint32_t below(std::uint64_t n);

  std::array<std::uint64_t, 4> state{};
};

}  // namespace korvane::gym
