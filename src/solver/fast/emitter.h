// The fast solver's letters on their way to the sink: a pair of a letter and its inverse that
// meet is dropped (the board is the same with or without it), and the sink gets consecutive
// pieces of at most `chunk` letters.
//
// Contract: push and push_macro allocate nothing; cancel is polled about every million letters
// and before each piece handed over (Stopped is thrown); a sink that returns false ends the
// solve by SinkDone, which solve() catches.
#ifndef KORVANE_SOLVER_FAST_EMITTER_H_
#define KORVANE_SOLVER_FAST_EMITTER_H_

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "src/solver/fast/directions.h"
#include "src/solver/options.h"

namespace korvane::solver::fast {

// The sink asked to stop; caught in solve.
struct SinkDone {};

// The letters of a fixed step of the blank round a tile, padded to 8 for a whole-word copy.
struct Macro {
  char text[8] = {};
  char undo_first = 0;  // the inverse of its first letter
  std::uint32_t length = 0;
};

// Collects letters, drops a letter and its inverse when they meet (the board is the same with
// or without the pair), and hands the sink pieces of at most `chunk` letters. The last kKeep
// letters stay in the buffer so that a pair across a flush still cancels.
class Emitter {
 public:
  Emitter(std::size_t chunk, const LetterSink& sink, const std::atomic<bool>* cancel)
      : chunk_(std::min(chunk, kMaxPiece)),
        limit_(chunk_ + kKeep),
        sink_(sink),
        cancel_(cancel),
        buf_(limit_ + sizeof(Macro::text)) {}

  // k moves of the blank in direction d (U D L R), each cancelling an inverse one kept last.
  void push(int d, int k) {
    if (((count_ + static_cast<std::uint64_t>(k)) ^ count_) > kPollMask) poll();
    count_ += static_cast<std::uint64_t>(k);
    const char undo = kLetter[d ^ 1];
    while (k > 0 && len_ > 0 && buf_[len_ - 1] == undo) {
      --len_;
      --k;
    }
    while (k > 0) {
      if (len_ >= limit_) flush(kKeep);
      const std::size_t run = std::min(static_cast<std::size_t>(k), limit_ - len_);
      std::memset(buf_.data() + len_, kLetter[d], run);
      len_ += run;
      k -= static_cast<int>(run);
    }
  }

  // A fixed run of at most 8 letters (text padded to 8) whose letters never undo one another:
  // only its first can meet an inverse kept last, else it is copied whole.
  [[gnu::always_inline]] void push_macro(const Macro& m) {
    if (((count_ + m.length) ^ count_) > kPollMask) poll();
    count_ += m.length;
    if (len_ > 0 && buf_[len_ - 1] == m.undo_first) [[unlikely]] {
      undo_into(m);
      return;
    }
    if (len_ >= limit_) [[unlikely]] {
      flush(kKeep);
    }
    std::memcpy(buf_.data() + len_, m.text, sizeof m.text);
    len_ += m.length;
  }

  // Hands over all letters but the last `keep`.
  void flush(std::size_t keep);

  std::uint64_t emitted() const { return emitted_; }

  void poll() const {
    if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
      throw Stopped(Stopped::Why::cancelled, "the fast solver was cancelled");
    }
  }

 private:
  // A macro whose first letter undoes the one kept last: letter by letter.
  void undo_into(const Macro& m);
  // One letter, or the undoing of the inverse kept last.
  void put_letter(char letter);

  static constexpr std::size_t kKeep = 64;
  static constexpr std::size_t kMaxPiece = std::size_t{1} << 20;
  static constexpr std::uint64_t kPollMask = (std::uint64_t{1} << 20) - 1;

  std::size_t chunk_;
  std::size_t limit_;  // letters held before a flush; the buffer has a macro's room beyond
  const LetterSink& sink_;
  const std::atomic<bool>* cancel_;
  std::vector<char> buf_;
  std::size_t len_ = 0;
  std::uint64_t emitted_ = 0;
  std::uint64_t count_ = 0;
};

}  // namespace korvane::solver::fast

#endif  // KORVANE_SOLVER_FAST_EMITTER_H_
