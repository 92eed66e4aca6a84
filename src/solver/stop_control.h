// When a long native computation (a search, a table build) must stop: the caller's cancel flag
// and a deadline from the time limit, read on the steady clock or on one the caller gives (a
// test's fake clock).
//
// Contract: check() throws Stopped (solve.h) when the flag is set or the deadline has passed;
// it reads the clock, so callers poll it every few thousand steps, not every step. Copyable and
// safe to read from many threads (when the clock given is).
#ifndef KORVANE_SOLVER_STOP_CONTROL_H_
#define KORVANE_SOLVER_STOP_CONTROL_H_

#include <atomic>
#include <chrono>

#include "src/solver/options.h"

namespace korvane::solver {

class StopControl {
 public:
  using Clock = std::chrono::steady_clock;
  // What reads the time: steady_now, or a test's clock.
  using Now = Clock::time_point (*)();
  static Clock::time_point steady_now() { return Clock::now(); }

  StopControl() = default;
  // time_limit in seconds; none where effective_time_limit (options.h) makes it 0.
  StopControl(const std::atomic<bool>* cancel, double time_limit, Now now = &steady_now);

  void check() const;
  bool has_deadline() const { return has_deadline_; }

 private:
  const std::atomic<bool>* cancel_ = nullptr;
  bool has_deadline_ = false;
  Now now_ = &steady_now;
  Clock::time_point deadline_{};
};

}  // namespace korvane::solver

#endif  // KORVANE_SOLVER_STOP_CONTROL_H_
