// Writing straight to standard error (file descriptor 2), past the C library's buffers: the
// one way the fault report and the binding's last words reach it.
#ifndef KORVANE_ENGINE_STDERR_H_
#define KORVANE_ENGINE_STDERR_H_

#include <span>
#include <string_view>

namespace korvane::engine {

// Writes every byte of `parts`, in order, with as few system calls as it can (one, usually, so
// that reports from several threads do not interleave). Retries on EINTR and after partial
// writes; gives up silently on any other error: there is nowhere left to report it.
void write_stderr(std::span<const std::string_view> parts) noexcept;

inline void write_stderr(std::string_view text) noexcept {
  write_stderr(std::span<const std::string_view>(&text, 1));
}

}  // namespace korvane::engine

#endif  // KORVANE_ENGINE_STDERR_H_
