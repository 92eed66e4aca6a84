// Huge pages, available memory, standard error and terminals, from the operating system.
#include "src/common/system.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace korvane::common {

void advise_huge_pages(void* data, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // The start rounds up and the end rounds down to 2 MB: a 6 MB block starting at 3 MB is advised
  // from 4 MB to 8 MB. A block without a whole huge page leaves last <= first and is skipped.
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void reserve_huge(std::vector<std::uint8_t>& v, std::size_t n) {
  v.reserve(n);
  // Only the current allocation is advised; growing past this capacity moves the data to memory
  // without the advice.
  advise_huge_pages(v.data(), v.capacity());
}

std::uint64_t available_memory() noexcept {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (f == nullptr) return 0;
  char line[256];
  unsigned long long kb = 0;
  bool found = false;
  while (!found && std::fgets(line, sizeof line, f) != nullptr) {
    // The result 1 means the number was read. A value of 2048 kB returns 2097152 bytes.
    found = std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1;
  }
  std::fclose(f);
  return found ? std::uint64_t{kb} * 1024 : 0;
}

void write_fd(int fd, std::string_view text) noexcept {
  const char* p = text.data();
  std::size_t n = text.size();
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    // Zero also ends the loop, since retrying without progress could spin forever.
    if (put <= 0) return;
    p += put;
    n -= static_cast<std::size_t>(put);
  }
}

void write_stderr(std::string_view text) noexcept {
  write_fd(2, text);
}

bool is_terminal(int fd) noexcept {
  return ::isatty(fd) == 1;
}

void report(std::string_view text) {
  // The line is assembled first so that prefix, text and newline go to one write_stderr() call.
  std::string line = "korvane_solver: ";
  line += text;
  line += '\n';
  write_stderr(line);
}

}  // namespace korvane::common
