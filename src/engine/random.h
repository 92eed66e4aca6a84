// The per-thread random number generator that scrambles new games.
#ifndef KORVANE_ENGINE_RANDOM_H_
#define KORVANE_ENGINE_RANDOM_H_

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvane::engine {

// xoshiro256**: a small, fast 64-bit generator of good statistical quality whose high bits are
// its strongest; 256 bits of state seeded from the OS entropy source.
class Random {
 public:
  // REQUIRES: `seed` is not all zero.
  explicit Random(const std::array<std::uint64_t, 4>& seed) noexcept : s_(seed) {}

  std::uint64_t next() noexcept;

  // Uniform in [0, bound) without modulo bias (multiply-shift with rejection). For a power of
  // two such as 4 nothing is ever rejected and the draw is the top bits of one output.
  // REQUIRES: bound > 0.
  std::uint64_t uniform_below(std::uint64_t bound) noexcept;

 private:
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
