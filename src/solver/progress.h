// The toolkit's one progress display, for table builds, the command line and the datasets: a
// line on standard error, "\r<text>\x1b[K", redrawn as the work goes and erased at the end
// ("\r\x1b[K") so that whatever is written next starts on a clean line.
//
// Text: "<label> [#########.....................] 45%" for a share of the work (no noun),
// "<label> [###...] 3/5 boards" for a count out of a known total, "<label> 3 boards" ("1 board")
// for a count without one; the label and its space are left out when the label is empty.
//
// Contract: drawn only as `show` allows (Show::terminal: only when the descriptor is a terminal,
// never into a file or a pipe), once the work has run `after` seconds, at most ten times a second
// (and when the count reaches the total). The wait is injectable: progress_after() reads
// $KORVANE_PROGRESS_AFTER (a number of seconds >= 0), else kProgressAfter. Writes with write(2)
// (no stdio buffering, safe next to Python's own output). Not thread-safe: one thread updates a
// line. Nothing here throws but std::bad_alloc.
#ifndef KORVANE_SOLVER_PROGRESS_H_
#define KORVANE_SOLVER_PROGRESS_H_

#include <chrono>
#include <cstdint>
#include <string>

namespace korvane::solver {

inline constexpr double kProgressAfter = 0.5;
// $KORVANE_PROGRESS_AFTER when it is a finite number >= 0, else kProgressAfter.
double progress_after();

class ProgressLine {
 public:
  enum class Show : std::uint8_t { never, terminal, always };

  // `total` 0: a count without a known total. `noun` "" shows the share of the
  // total as a percentage; else the count of nouns (singular, "board"; "s" is added).
  ProgressLine(std::string label, std::uint64_t total, std::string noun, Show show = Show::terminal,
               double after = progress_after(), int fd = 2);
  ~ProgressLine() { clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void set(std::uint64_t done);
  void advance(std::uint64_t count) { set(done_ + count); }
  void update(double share);  // 0..1 of the total
  // Erases the line if it was drawn (the next update draws it again).
  void clear();

  // The text for `done`, as drawn (without "\r" and the erase to the end of the line).
  std::string text() const;

 private:
  using Clock = std::chrono::steady_clock;
  std::string label_, noun_;
  std::uint64_t total_, done_ = 0;
  bool enabled_;
  int fd_;
  bool shown_ = false;
  Clock::time_point start_, drawn_at_{};
  Clock::duration after_;
  std::string drawn_;
};

}  // namespace korvane::solver

#endif  // KORVANE_SOLVER_PROGRESS_H_
