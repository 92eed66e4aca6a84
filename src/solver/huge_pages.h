// Large tables in transparent huge pages where the system offers them: lookups spread at random
// over hundreds of megabytes would otherwise miss the TLB almost every time.
//
// Contract: advice only; on systems without huge pages (or with them disabled) nothing changes.
// reserve_huge() reserves capacity for n bytes and advises the whole 2 MB pages inside it,
// before anything is written there (pages already touched keep their size).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane::solver {

void advise_huge_pages(void* data, std::size_t bytes);

void reserve_huge(std::vector<std::uint8_t>& v, std::size_t n);

}  // namespace korvane::solver
