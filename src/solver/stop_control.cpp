// The stop of a long computation: the caller's cancel flag and the deadline of its time limit.
#include "src/solver/stop_control.h"

namespace korvane::solver {

StopControl::StopControl(const std::atomic<bool>* cancel, double time_limit, Now now)
    : cancel_(cancel), now_(now) {
  const double seconds = effective_time_limit(time_limit);
  if (seconds > 0) {
    has_deadline_ = true;
    deadline_ = now_() +
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }
}

void StopControl::check() const {
  if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
    throw Stopped(Stopped::Why::cancelled, "the search was cancelled");
  }
  if (has_deadline_ && now_() >= deadline_) {
    throw Stopped(Stopped::Why::time_limit, "the search ran past its time limit");
  }
}

}  // namespace korvane::solver
