/*
 * Advises the kernel to use huge pages for a buffer, here a vector's reserved storage.
 */
#include "src/solver/huge_pages.h"

#include <sys/mman.h>

namespace korvane::solver {

void advise_huge_pages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Rounding inwards keeps neighbouring memory out: 1 MB to 5 MB gives 2 MB to 4 MB.
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
  // With no whole page inside, last - first could wrap.
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void reserve_huge(std::vector<std::uint8_t>& v, std::size_t n) {
  v.reserve(n);
  advise_huge_pages(v.data(), v.capacity());
}

}  // namespace korvane::solver
