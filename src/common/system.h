// What the solver and the environments ask of the operating system: transparent huge pages for
// large tables, the memory available before a large build, and writes to standard error.
//
// Contract: huge pages are advice only (nothing changes where the system has none);
// available_memory() is 0 when the system does not say; write_stderr() writes with write(2) on
// fd 2 (no stdio buffering, safe next to Python's own output), retries after EINTR and partial
// writes, and gives up silently when standard error is closed. Nothing here throws but
// std::bad_alloc from reserve_huge().
#ifndef KORVANE_COMMON_SYSTEM_H_
#define KORVANE_COMMON_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace korvane::common {

// Lookups spread at random over hundreds of megabytes would otherwise miss the TLB almost every
// time: asks for the whole 2 MB pages inside [data, data + bytes) to be huge.
void advise_huge_pages(void* data, std::size_t bytes) noexcept;

// Reserves capacity for n bytes and advises its huge pages before anything is written there
// (pages already touched keep their size).
void reserve_huge(std::vector<std::uint8_t>& v, std::size_t n);

// MemAvailable from /proc/meminfo in bytes; 0 when unknown.
std::uint64_t available_memory() noexcept;

void write_stderr(std::string_view text) noexcept;

// "korvane_solver: <text>\n" on standard error: what the solver reports without raising (a bad
// table file rebuilt, a cache file that could not be written).
void report(std::string_view text);

}  // namespace korvane::common

#endif  // KORVANE_COMMON_SYSTEM_H_
