// Internal faults: the signal for a broken invariant, and the one way to raise it.
#ifndef KORVANE_ENGINE_FAULT_H_
#define KORVANE_ENGINE_FAULT_H_

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace korvane::engine {

// A broken invariant inside a call, with its UTF-8 text.
// Only the binding's call guard catches it; every frame it passes releases what it owns.
class Fault {
 public:
  explicit Fault(std::string text) noexcept : text_(std::move(text)) {}
  const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

// Writes the fault report for `text` at `where` to file descriptor 2, then throws a Fault
// carrying `text`. The report is a line naming the thread and the source position, the text,
// and on the first report of the process a hint about KORVANE_BACKTRACE=1 (with that setting,
// a stack trace of the faulting thread instead).
[[noreturn]] void raise_fault(std::string_view text,
                              std::source_location where = std::source_location::current());

// Raises a fault with `text` unless `condition` holds.
inline void check(bool condition, std::string_view text,
                  std::source_location where = std::source_location::current()) {
  if (!condition) [[unlikely]]
    raise_fault(text, where);
}

// The bounds message: "index out of bounds: the len is <len> but the index is <index>".
std::string bounds_message(std::size_t len, std::uint64_t index);

// Raises the bounds fault unless `index` < `len`; every grid access goes through this.
inline void check_index(std::size_t len, std::uint64_t index,
                        std::source_location where = std::source_location::current()) {
  if (index >= len) [[unlikely]]
    raise_fault(bounds_message(len, index), where);
}

}  // namespace korvane::engine

#endif  // KORVANE_ENGINE_FAULT_H_
