#include "src/solver/stop_control.h"

#include <cmath>

namespace korvane::solver {

StopControl::StopControl(const std::atomic<bool>* cancel, double time_limit) : cancel_(cancel) {
  // Limits past a year are as good as none and would overflow the clock's arithmetic.
  if (time_limit > 0 && std::isfinite(time_limit) && time_limit < 3.2e7) {
    has_deadline_ = true;
    deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(time_limit));
  }
}

void StopControl::check() const {
  if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
    throw Stopped(Stopped::Why::cancelled, "the search was cancelled");
  }
  if (has_deadline_ && Clock::now() >= deadline_) {
    throw Stopped(Stopped::Why::time_limit, "the search ran past its time limit");
  }
}

}  // namespace korvane::solver
