// Gathered writes to file descriptor 2.
#include "src/engine/stderr.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace korvane::engine {
namespace {

// Writes every byte of iov[0, count); false if the descriptor refuses.
bool write_all(iovec* iov, int count) noexcept {
  while (count > 0) {
    const ssize_t n = writev(STDERR_FILENO, iov, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto left = static_cast<std::size_t>(n);
    while (count > 0 && left >= iov->iov_len) {
      left -= iov->iov_len;
      ++iov;
      --count;
    }
    if (count > 0) {
      if (n == 0) return false;  // no progress: give up rather than spin
      iov->iov_base = static_cast<char*>(iov->iov_base) + left;
      iov->iov_len -= left;
    }
  }
  return true;
}

}  // namespace

void write_stderr(std::span<const std::string_view> parts) noexcept {
  constexpr std::size_t kBatch = 8;
  while (!parts.empty()) {
    iovec iov[kBatch];
    const std::size_t count = std::min(parts.size(), kBatch);
    for (std::size_t i = 0; i < count; ++i) {
      iov[i] = {const_cast<char*>(parts[i].data()), parts[i].size()};
    }
    if (!write_all(iov, static_cast<int>(count))) return;
    parts = parts.subspan(count);
  }
}

}  // namespace korvane::engine
