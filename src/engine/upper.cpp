// Unicode full upper-case mapping by binary search in the generated tables.
#include "src/engine/upper.h"

#include <algorithm>
#include <cstdint>

namespace korvane::engine {
namespace {

struct UpperSpecial {
  char32_t cp;
  std::array<char32_t, 3> upper;
  std::size_t size;
};

struct UpperRange {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  std::uint32_t stride;
};

#include "src/engine/upper_table.inc"

}  // namespace

UpperCase to_upper(char32_t cp) noexcept {
  if (cp < 0x80) return {{ascii_upper(cp), 0, 0}, 1};
  const auto* special =
      std::lower_bound(std::begin(kUpperSpecials), std::end(kUpperSpecials), cp,
                       [](const UpperSpecial& entry, char32_t key) { return entry.cp < key; });
  if (special != std::end(kUpperSpecials) && special->cp == cp) {
    return {special->upper, special->size};
  }
  // The last range starting at or before cp is the only one that can hold it.
  const auto* range =
      std::upper_bound(std::begin(kUpperRanges), std::end(kUpperRanges), cp,
                       [](char32_t key, const UpperRange& entry) { return key < entry.first; });
  if (range != std::begin(kUpperRanges)) {
    --range;
    if (cp <= range->last && (cp - range->first) % range->stride == 0) {
      const auto upper = static_cast<char32_t>(static_cast<std::uint32_t>(cp) +
                                               static_cast<std::uint32_t>(range->delta));
      return {{upper, 0, 0}, 1};
    }
  }
  return {{cp, 0, 0}, 1};
}

}  // namespace korvane::engine
