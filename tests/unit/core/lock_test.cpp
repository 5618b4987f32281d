#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/lock.h"

namespace {

const int kThreads = 4;
const int kRounds = 100000;

// A global, as the fatal path and the memory rules have it: ready without a
// constructor having run.
Lock gLock;
volatile int32_t gGuarded = 0;
int32_t gCounted = 0;

// The threads start together, so that they do overlap.
template <typename F>
void RunThreads(F body) {
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&] {
      --waiting;
      while (waiting.load() > 0) std::this_thread::yield();
      body();
    });
  for (std::thread& t : threads) t.join();
}

// A read, then a write of the value read: without the lock the threads
// overwrite each other's additions.
TEST(Lock, LetsOneThreadInAtATime) {
  RunThreads([] {
    for (int i = 0; i < kRounds; ++i) {
      Locked locked(gLock);
      const int32_t seen = gGuarded;
      for (volatile int pause = 0; pause < 10; pause = pause + 1) {
      }
      gGuarded = seen + 1;
    }
  });
  EXPECT_EQ(gGuarded, kThreads * kRounds);
}

TEST(Lock, AtomicIncrementLosesNothing) {
  RunThreads([] {
    for (int i = 0; i < kRounds; ++i) AtomicIncrement(gCounted);
  });
  EXPECT_EQ(AtomicLoad(gCounted), kThreads * kRounds);
  EXPECT_EQ(AtomicExchange(gCounted, int32_t(7)), kThreads * kRounds);
  EXPECT_EQ(AtomicIncrement(gCounted), 8);
}

}  // namespace
