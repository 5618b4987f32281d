#include "core/worker_threads.h"

#include "core/lock.h"

namespace {

Lock gLock;
uint32_t gWorkers[kMaxWorkerThreads];
int32_t gWorkerCount = 0;
uint32_t gMainThread = 0;

}  // namespace

void RecordMainThread(uint32_t id) { AtomicStore(gMainThread, id); }

uint32_t MainThreadId() { return AtomicLoad(gMainThread); }

void RecordWorkerThread(uint32_t id) {
  Locked hold(gLock);
  for (int32_t i = 0; i < gWorkerCount; ++i)
    if (gWorkers[i] == id) return;
  // A full table keeps its first entries; so many workers are a fault of
  // the launcher, and forgetting one only costs a report.
  if (gWorkerCount < kMaxWorkerThreads) gWorkers[gWorkerCount++] = id;
}

bool IsWorkerThread(uint32_t id) {
  Locked hold(gLock);
  for (int32_t i = 0; i < gWorkerCount; ++i)
    if (gWorkers[i] == id) return true;
  return false;
}
