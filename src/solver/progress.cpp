// The progress line on standard error: when it shows, what it says, and its erasure at the end.
#include "src/solver/progress.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "src/common/system.h"

namespace korvane::solver {
namespace {

// Keeps a single progress line current by rewriting it in place. Share updates and increments both
// end in set(), which stores the count, applies the gates (enabled, first wait, redraw interval,
// unchanged text) and writes what text() builds. What is on screen is remembered, so clear()
// erases only a line that was really drawn and a later set() can draw it again.
constexpr std::size_t kBarWidth = 30;
constexpr auto kRedraw = std::chrono::milliseconds(100);
constexpr double kLongestWait = 86400.0 * 365;  // past this, waits all but forever

// The limits come before the cast because a double beyond the range of the clock's integer ticks
// has no defined conversion.
std::chrono::steady_clock::duration wait_of(double seconds) {
  if (!(seconds > 0)) seconds = 0;  // NaN too
  if (seconds > kLongestWait) seconds = kLongestWait;
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

}  // namespace

double progress_after() {
  const char* text = std::getenv("KORVANE_PROGRESS_AFTER");
  if (text == nullptr || *text == '\0') return kProgressAfter;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  // Text after the number, as in "2s", leaves end short of the terminator, and so does text with
  // no number at all. The negated comparison also catches NaN.
  if (*end != '\0' || !(seconds >= 0) || !std::isfinite(seconds)) return kProgressAfter;
  return seconds;
}

ProgressLine::ProgressLine(std::string label, std::uint64_t total, std::string noun, Show show,
                           double after, int fd)
    : label_(std::move(label)),
      noun_(std::move(noun)),
      total_(total),
      enabled_(show == Show::always || (show == Show::terminal && common::is_terminal(fd))),
      fd_(fd),
      start_(Clock::now()),
      after_(wait_of(after)) {}

std::string ProgressLine::text() const {
  std::string line = label_;
  if (!line.empty()) line += ' ';
  if (total_ != 0) {
    // Capped so that filled cannot pass kBarWidth and make the subtraction below wrap around. With
    // 3 of 5, 3 * 30 / 5 gives 18 marks and 12 dots.
    const std::uint64_t done = done_ < total_ ? done_ : total_;
    // In long double: done x width would overflow 64 bits for the largest totals.
    const auto filled = static_cast<std::size_t>(static_cast<long double>(done) * kBarWidth /
                                                 static_cast<long double>(total_));
    line += '[';
    line.append(filled, '#');
    line.append(kBarWidth - filled, '.');
    line += "] ";
    if (noun_.empty()) {
      line += std::to_string(static_cast<unsigned>(static_cast<long double>(done) * 100 /
                                                   static_cast<long double>(total_))) +
              "%";
      return line;
    }
    line += std::to_string(done_) + "/" + std::to_string(total_) + " " + noun_;
    if (total_ != 1) line += 's';
    return line;
  }
  line += std::to_string(done_);
  if (noun_.empty()) return line;
  line += " " + noun_;
  if (done_ != 1) line += 's';
  return line;
}

void ProgressLine::set(std::uint64_t done) {
  done_ = done;
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < after_) return;
  const bool complete = total_ != 0 && done_ >= total_;
  // The count that completes the total skips the interval, or the full bar could be missed.
  if (shown_ && !complete && now - drawn_at_ < kRedraw) return;
  std::string line = text();
  if (shown_ && line == drawn_) return;
  drawn_at_ = now;
  common::write_fd(fd_, "\r" + line + "\x1b[K");
  drawn_ = std::move(line);
  shown_ = true;
}

void ProgressLine::update(double share) {
  if (!(share >= 0)) share = 0;
  if (share > 1) share = 1;
  const long double part = static_cast<long double>(share) * static_cast<long double>(total_);
  set(part >= static_cast<long double>(total_) ? total_ : static_cast<std::uint64_t>(part));
}

void ProgressLine::clear() {
  if (!shown_) return;
  // start_ is kept, so a later set() draws without a second wait.
  shown_ = false;
  drawn_.clear();
  common::write_fd(fd_, "\r\x1b[K");
}

}  // namespace korvane::solver
