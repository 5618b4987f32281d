// A one-line progress display on a terminal; silent when output is not a
// terminal, so logs of CI builds stay clean.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class Progress {
 public:
  // enabled: stderr is a terminal and the user did not ask for quiet.
  explicit Progress(bool enabled) : enabled_(enabled) {}
  ~Progress() { Done(); }
  void Stage(const std::string& what, uint64_t total);
  void Advance(uint64_t amount);
  void Done();

 private:
  void Draw(bool force);
  bool enabled_;
  std::mutex mutex_;
  std::string stage_;
  uint64_t total_ = 0;
  std::atomic<uint64_t> done_{0};
  int lastPercent_ = -1;
  bool drawn_ = false;
};

bool StderrIsTerminal();
