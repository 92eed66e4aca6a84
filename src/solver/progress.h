// A one-line progress bar on standard error for work that takes seconds: "\r<label> [####....]
// 45%", redrawn when the percentage changes, ended with a newline.
//
// Contract: writes with write(2) on fd 2 (no stdio buffering, safe next to Python's own
// output); nothing is drawn when disabled. Not thread-safe: one thread updates it.
#pragma once

#include <string>

namespace korvane::solver {

class ProgressBar {
 public:
  ProgressBar(std::string label, bool enabled) : label_(std::move(label)), enabled_(enabled) {}
  ~ProgressBar() { finish(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void update(double share);  // 0..1
  void finish();              // the final newline, once, if anything was drawn

 private:
  std::string label_;
  bool enabled_;
  bool drawn_ = false;
  int percent_ = -1;
};

}  // namespace korvane::solver
