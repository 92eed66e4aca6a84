// Unicode full upper-case mapping of one code point, without language or context rules.
#ifndef KORVANE_ENGINE_UPPER_H_
#define KORVANE_ENGINE_UPPER_H_

#include <array>
#include <cstddef>

namespace korvane::engine {

// Up to three code points; `size` is 1 for a character that maps to itself or to one other.
struct UpperCase {
  std::array<char32_t, 3> cps;
  std::size_t size;
};

// The upper case of an ASCII character, a-z to A-Z; every other code point is unchanged.
// Branch-free: the letters of a random text would mispredict a branch.
constexpr char32_t ascii_upper(char32_t cp) noexcept {
  return cp - (cp - U'a' < 26 ? 0x20 : 0);
}

// The full upper-case mapping of `cp` (Unicode 15.0.0, as Python 3.12's str.upper()).
// ASCII takes a fast path; characters without an upper-case form map to themselves.
UpperCase to_upper(char32_t cp) noexcept;

}  // namespace korvane::engine

#endif  // KORVANE_ENGINE_UPPER_H_
