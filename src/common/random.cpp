// xoshiro256** and its splitmix64 seeding; uniform draws below a bound by rejection.
#include "src/common/random.h"

namespace korvane::common {
namespace {

std::uint64_t rotl(std::uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}

}  // namespace

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

void Rng::seed_with(std::uint64_t seed) {
  for (auto& s : state) s = splitmix64(seed);
}

std::uint64_t Rng::next() {
  const std::uint64_t result = rotl(state[1] * 5, 7) * 9;
  const std::uint64_t t = state[1] << 17;
  state[2] ^= state[0];
  state[3] ^= state[1];
  state[1] ^= state[2];
  state[0] ^= state[3];
  state[2] ^= t;
  state[3] = rotl(state[3], 45);
  return result;
}

std::uint64_t Rng::below(std::uint64_t n) {
  if (n <= 0x100000000ULL) {
    // Multiply-shift on 32 random bits; the low product decides the rare rejection.
    for (;;) {
      const std::uint64_t x = next() >> 32;
      const std::uint64_t m = x * n;
      const std::uint32_t low = static_cast<std::uint32_t>(m);
      const std::uint32_t threshold = static_cast<std::uint32_t>((0x100000000ULL - n) % n);
      if (low >= threshold) return m >> 32;
    }
  }
  // Values past the last whole multiple of n would favour small results; draw again.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
  std::uint64_t x = next();
  while (x >= limit) x = next();
  return x % n;
}

}  // namespace korvane::common
