// What the solver and the environments ask of the operating system: transparent huge pages for
// large tables, the memory available before a large build, writes to standard error (or another
// descriptor) and whether a descriptor is a terminal.
//
// Contract: huge pages are advice only (nothing changes where the system has none);
// available_memory() is 0 when the system does not say; write_fd() writes with write(2) (no
// stdio buffering, safe next to Python's own output), retries after EINTR and partial writes,
// and gives up silently when the descriptor is closed; write_stderr() is write_fd(2, ...).
// Nothing here throws but std::bad_alloc from reserve_huge() and report().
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

void write_fd(int fd, std::string_view text) noexcept;
void write_stderr(std::string_view text) noexcept;

// Whether the descriptor is open on a terminal (isatty).
bool is_terminal(int fd) noexcept;

// "korvane_solver: <text>\n" on standard error: what the solver reports without raising (a bad
// table file rebuilt, a cache file that could not be written).
void report(std::string_view text);

}  // namespace korvane::common

#endif  // KORVANE_COMMON_SYSTEM_H_
