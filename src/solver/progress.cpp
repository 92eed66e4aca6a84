// The progress bar on standard error.
#include "src/solver/progress.h"

#include "src/common/system.h"

namespace korvane::solver {

void ProgressBar::update(double share) {
  if (!enabled_) return;
  if (!(share >= 0)) share = 0;
  if (share > 1) share = 1;
  const int percent = static_cast<int>(share * 100.0);
  if (percent == percent_) return;
  percent_ = percent;
  constexpr int kWidth = 40;
  const int filled = percent * kWidth / 100;
  std::string line = "\r" + label_ + " [";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kWidth - filled), '.');
  line += "] " + std::to_string(percent) + "%";
  common::write_stderr(line);
  drawn_ = true;
}

void ProgressBar::finish() {
  if (!drawn_) return;
  drawn_ = false;
  common::write_stderr("\n");
}

}  // namespace korvane::solver
