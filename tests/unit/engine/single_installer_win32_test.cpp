#include "engine/single_installer.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Mutex ownership belongs to a thread, so a second thread stands in for a
// second installer.
struct Holder {
  HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool releaseBeforeExit = true;
};

DWORD WINAPI HoldLock(void* param) {
  Holder* h = static_cast<Holder*>(param);
  HANDLE mutex = CreateMutexA(nullptr, TRUE, "Parnassel GCS");
  SetEvent(h->taken);
  WaitForSingleObject(h->release, INFINITE);
  if (h->releaseBeforeExit) ReleaseMutex(mutex);
  CloseHandle(mutex);
  return 0;
}

HANDLE StartHolder(Holder& h) {
  HANDLE t = CreateThread(nullptr, 0, HoldLock, &h, 0, nullptr);
  WaitForSingleObject(h.taken, INFINITE);
  return t;
}

TEST(SingleInstallerLock, HeldByAnotherInstallerRefuses) {
  Holder h;
  HANDLE t = StartHolder(h);
  EXPECT_FALSE(TakeSingleInstallerLock());
  SetEvent(h.release);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
}

TEST(SingleInstallerLock, AbandonedLockIsTakenAndKept) {
  Holder h;
  h.releaseBeforeExit = false;  // the holder dies with the lock
  HANDLE t = StartHolder(h);
  SetEvent(h.release);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  EXPECT_TRUE(TakeSingleInstallerLock());

  // Now this thread holds it: another thread is refused.
  struct Probe {
    static DWORD WINAPI Run(void* result) {
      *static_cast<bool*>(result) = TakeSingleInstallerLock();
      return 0;
    }
  };
  bool other = true;
  HANDLE p = CreateThread(nullptr, 0, Probe::Run, &other, 0, nullptr);
  WaitForSingleObject(p, INFINITE);
  CloseHandle(p);
  EXPECT_FALSE(other);
}

}  // namespace
