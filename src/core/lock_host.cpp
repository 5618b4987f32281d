// The host's lock: a std::mutex made on first use. The pointer is published
// with a compare-and-swap, so two threads that race to make it agree on one;
// the loser's mutex is dropped. Locks are globals and live as long as the
// process, so the mutex is never freed.
#include <mutex>

#include "core/lock.h"

namespace {

std::mutex* MutexOf(void*& state) {
  void* existing = __atomic_load_n(&state, __ATOMIC_ACQUIRE);
  if (existing) return static_cast<std::mutex*>(existing);
  std::mutex* made = new std::mutex;
  if (__atomic_compare_exchange_n(&state, &existing, static_cast<void*>(made), false, __ATOMIC_ACQ_REL,
                                  __ATOMIC_ACQUIRE))
    return made;
  delete made;
  return static_cast<std::mutex*>(existing);
}

}  // namespace

void Lock::Acquire() { MutexOf(state_)->lock(); }

void Lock::Release() { MutexOf(state_)->unlock(); }
