/*
 * Draws the bar by rewriting one terminal line after a carriage return, and closes it with a
 * newline only if something was drawn.
 */
#include "src/solver/progress_bar.h"

#include <unistd.h>

#include <cerrno>

namespace korvane::solver {
namespace {

void write_text(const std::string& text) {
  const char* p = text.data();
  std::size_t n = text.size();
  while (n > 0) {
    const ssize_t put = ::write(2, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // standard error closed: progress is best effort
    p += put;
    n -= static_cast<std::size_t>(put);
  }
}

}  // namespace

void ProgressBar::update(double share) {
  if (!enabled_) return;
  // Written as a negated test so that NaN also becomes 0 instead of reaching the integer
  // conversion.
  if (!(share >= 0)) share = 0;
  if (share > 1) share = 1;
  const int percent = static_cast<int>(share * 100.0);
  if (percent == percent_) return;
  percent_ = percent;
  constexpr int kWidth = 40;
  // Integer division rounds down: 45 percent gives 45 * 40 / 100 = 18 marks and 22 dots.
  const int filled = percent * kWidth / 100;
  std::string line = "\r" + label_ + " [";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kWidth - filled), '.');
  line += "] " + std::to_string(percent) + "%";
  write_text(line);
  drawn_ = true;
}

void ProgressBar::finish() {
  if (!drawn_) return;
  drawn_ = false;
  write_text("\n");
}

}  // namespace korvane::solver
