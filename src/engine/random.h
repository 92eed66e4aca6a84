// The per-thread random number generator that scrambles new games.
#ifndef KORVANE_ENGINE_RANDOM_H_
#define KORVANE_ENGINE_RANDOM_H_

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "src/engine/uint128.h"

namespace korvane::engine {

// xoshiro256**: a small, fast 64-bit generator of good statistical quality whose high bits are
// its strongest. Chosen over std::mt19937_64 for its 32-byte state, which one getrandom(2)
// call seeds completely (a Mersenne Twister's 2.5 KB would be seeded from far fewer bits),
// and for its speed.
class Random {
 public:
  // REQUIRES: `seed` is not all zero.
  explicit constexpr Random(const std::array<std::uint64_t, 4>& seed) noexcept : s_(seed) {}

  std::uint64_t next() noexcept {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

  // Uniform in [0, bound) without modulo bias (multiply-shift with rejection). For a power of
  // two such as 4 nothing is ever rejected and the draw is the top bits of one output.
  // REQUIRES: bound > 0.
  std::uint64_t uniform_below(std::uint64_t bound) noexcept {
    UInt128 product = static_cast<UInt128>(next()) * bound;
    auto low = static_cast<std::uint64_t>(product);
    if (low < bound) [[unlikely]] {
      const std::uint64_t threshold = (0 - bound) % bound;
      while (low < threshold) {
        product = static_cast<UInt128>(next()) * bound;
        low = static_cast<std::uint64_t>(product);
      }
    }
    return static_cast<std::uint64_t>(product >> 64);
  }

  // `count` draws uniform over 0 to 3 into `out`, 32 from each output: every 2-bit field of a
  // xoshiro256** output is uniform and independent of the others (its weak point, a linear
  // dependency in the lowest bits, belongs to its "+" sibling, not to "**").
  void fill_below_4(std::uint8_t* out, std::size_t count) noexcept {
    while (count > 0) {
      std::uint64_t bits = next();
      const std::size_t n = count < 32 ? count : 32;
      for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(bits >> 62);
        bits <<= 2;
      }
      out += n;
      count -= n;
    }
  }

 private:
  static constexpr std::uint64_t rotl(std::uint64_t x, int k) noexcept {
    return (x << k) | (x >> (64 - k));
  }

  std::array<std::uint64_t, 4> s_;
};

// The calling thread's generator. Seeded from getrandom(2) at its first use on the thread, and
// seeded afresh when the process has forked since, so a child never repeats its parent's
// draws. Faults with "cannot initialise the thread's random generator: <error>" when the
// entropy source fails.
Random& thread_random();

// The entropy source, with getrandom(2)'s contract. Replaceable so tests can make it fail;
// nullptr restores getrandom(2).
using EntropySource = ssize_t (*)(void* buffer, std::size_t length, unsigned flags);
void set_entropy_source(EntropySource source) noexcept;

}  // namespace korvane::engine

#endif  // KORVANE_ENGINE_RANDOM_H_
