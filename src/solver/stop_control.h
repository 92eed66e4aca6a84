// When a long native computation (a search, a table build) must stop: the caller's cancel flag
// and a deadline from the time limit.
//
// Contract: check() throws Stopped (solve.h) when the flag is set or the deadline has passed;
// it reads a clock, so callers poll it every few thousand steps, not every step. Copyable and
// safe to read from many threads.
#ifndef KORVANE_SOLVER_STOP_CONTROL_H_
#define KORVANE_SOLVER_STOP_CONTROL_H_

#include <atomic>
#include <chrono>

#include "src/solver/options.h"

namespace korvane::solver {

class StopControl {
 public:
  using Clock = std::chrono::steady_clock;
  StopControl() = default;
  // time_limit in seconds; none where effective_time_limit (options.h) makes it 0.
  StopControl(const std::atomic<bool>* cancel, double time_limit);

  void check() const;
  bool has_deadline() const { return has_deadline_; }

 private:
  const std::atomic<bool>* cancel_ = nullptr;
  bool has_deadline_ = false;
  Clock::time_point deadline_{};
};

}  // namespace korvane::solver

#endif  // KORVANE_SOLVER_STOP_CONTROL_H_
