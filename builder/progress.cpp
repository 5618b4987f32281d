/*
 * Shows a stage's name and percentage on one terminal line and redraws it in place. Stage resets
 * the count, Advance adds to it, and Done blanks the line.
 */
#include "progress.h"

#include <cstdio>

void Progress::Stage(const std::string& what, uint64_t total) {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  stage_ = what;
  total_ = total;
  done_ = 0;
  lastPercent_ = -1;
  Draw(true);
}

void Progress::Advance(uint64_t amount) {
  if (!enabled_) return;
  done_ += amount;
  std::lock_guard<std::mutex> lock(mutex_);
  Draw(false);
}

void Progress::Draw(bool force) {
  // A stage without a total shows 100 instead of dividing by zero.
  int percent = total_ ? int(done_ * 100 / total_) : 100;
  if (!force && percent == lastPercent_) return;
  lastPercent_ = percent;
  std::fprintf(stderr, "\r%-40s %3d%%", stage_.c_str(), percent > 100 ? 100 : percent);
  std::fflush(stderr);
  drawn_ = true;
}

void Progress::Done() {
  if (!enabled_ || !drawn_) return;
  std::fprintf(stderr, "\r%60s\r", "");
  std::fflush(stderr);
  drawn_ = false;
}
