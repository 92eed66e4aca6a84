// The vector kernels of the moves: the scan for the blank, the row comparison of the solved
// check, and the whole move on a 4x4 board. SSE2 (part of x86-64's base instruction set) where
// the compiler targets it, a plain loop otherwise. Defined here, inline, so that the hot loops
// of src/engine/moves.cpp keep them in line.
#ifndef KORVANE_ENGINE_VECTOR_KERNELS_H_
#define KORVANE_ENGINE_VECTOR_KERNELS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "src/engine/fault.h"
#include "src/engine/grid.h"

namespace korvane::engine {

// Index of the first 0 in cells[0, n), or n. On x86-64 sixteen cells are tested per step with
// SSE2 (part of the base instruction set), which makes large boards several times faster to
// scan than a cell-by-cell loop.
inline std::size_t find_zero(const Cell* cells, std::size_t n) noexcept {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const auto* p = reinterpret_cast<const __m128i*>(cells + i);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p), zero),
                                                  _mm_cmpeq_epi32(_mm_loadu_si128(p + 1), zero)),
                                     _mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p + 2), zero),
                                                  _mm_cmpeq_epi32(_mm_loadu_si128(p + 3), zero)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; i + 4 <= n; i += 4) {
    const int mask = _mm_movemask_epi8(
        _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i)), zero));
    if (mask != 0) {
      return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 4;
    }
  }
#endif
  for (; i < n; ++i) {
    if (cells[i] == 0) return i;
  }
  return n;
}

// Whether a[0, n) equals b[0, n): short rows four cells per step on x86-64 (no call), long
// ones through the C library's wide-vector memcmp.
inline bool equal_cells(const Cell* a, const Cell* b, std::size_t n) noexcept {
  if (n >= 64) return std::memcmp(a, b, n * sizeof(Cell)) == 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(x, y)) != 0xFFFF) return false;
  }
#endif
  for (; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

#if defined(__SSE2__)
// One letter's move on a board of side 4: the cells (bit 4r+c) where the blank is refused, and
// how far the source cell lies from the blank in row-major order. No letter: no delta.
struct Step4x4 {
  std::uint16_t refused;
  std::int8_t delta;
};
inline constexpr std::array<Step4x4, 128> kSteps4x4 = [] {
  std::array<Step4x4, 128> steps{};
  steps['U'] = {0x000F, -4};
  steps['D'] = {0xF000, 4};
  steps['L'] = {0x1111, -1};
  steps['R'] = {0x8888, 1};
  return steps;
}();

// move_tile's steps after the log on a game of side 4 whose rows all hold four cells. The
// blank is the lowest set bit of the mask of all sixteen cells tested for 0 at once: still the
// first 0 in row-major order, but with no branch that depends on where it lies (a single move
// from Python finds the branch predictor cold); the refusal and the move take none either.
inline bool move_tile_4x4(const std::array<Cell*, 4>& rows, char32_t ch) {
  const __m128i zero = _mm_setzero_si128();
  const auto zeros = [&](std::size_t r) {
    return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r])), zero);
  };
  // Each all-ones 32-bit lane of a comparison narrows to an all-ones byte, in cell order.
  const __m128i bytes =
      _mm_packs_epi16(_mm_packs_epi32(zeros(0), zeros(1)), _mm_packs_epi32(zeros(2), zeros(3)));
  const auto mask = static_cast<unsigned>(_mm_movemask_epi8(bytes));
  if (mask == 0) [[unlikely]]
    raise_fault("the board holds no blank");
  if (ch >= kSteps4x4.size()) return false;  // no direction letter
  const Step4x4 step = kSteps4x4[ch];
  if (step.delta == 0) return false;  // no direction letter
  const bool refused = (mask & (0u - mask) & step.refused) != 0;
  const auto hole = static_cast<std::uint32_t>(__builtin_ctz(mask));
  // A refused move takes its tile from the blank itself: 0 into the blank, nothing changes.
  const std::uint32_t source = refused ? hole : hole + static_cast<std::uint32_t>(step.delta);
  check_index(16, source);
  Cell& from = rows[source / 4][source % 4];
  Cell& to = rows[hole / 4][hole % 4];
  const Cell tile = from;
  from = 0;
  to = tile;
  return !refused;
}
#endif

}  // namespace korvane::engine

#endif  // KORVANE_ENGINE_VECTOR_KERNELS_H_
