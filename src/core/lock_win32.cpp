// The lock on Windows: a slim reader/writer lock, taken exclusively. It is
// one pointer wide and SRWLOCK_INIT is all zero bits, which is what lets a
// Lock start out unlocked without a constructor.
#include <windows.h>

#include "core/lock.h"

static_assert(sizeof(SRWLOCK) == sizeof(void*), "an SRWLOCK is one pointer");

void Lock::Acquire() { AcquireSRWLockExclusive(reinterpret_cast<SRWLOCK*>(&state_)); }

void Lock::Release() { ReleaseSRWLockExclusive(reinterpret_cast<SRWLOCK*>(&state_)); }
