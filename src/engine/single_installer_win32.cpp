#include "engine/single_installer.h"

#include <windows.h>

bool TakeSingleInstallerLock() {
  // Never closed: the handle holds the lock for the rest of the process.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "Parnassel GCS");
  if (!mutex) return true;
  const DWORD r = WaitForSingleObject(mutex, 0);
  // An abandoned lock was left by an installer that died: it is ours now.
  return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}
