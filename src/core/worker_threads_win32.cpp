#include <windows.h>

#include "core/memory.h"
#include "core/worker_threads.h"

namespace {

struct Start {
  WorkerRun run;
  void* argument;
};

DWORD WINAPI RunWorker(void* parameter) {
  Start start = *static_cast<Start*>(parameter);
  Release(parameter);
  return start.run(start.argument);
}

}  // namespace

void* StartWorkerThread(WorkerRun run, void* argument) {
  Start* start = static_cast<Start*>(Allocate(sizeof(Start)));
  start->run = run;
  start->argument = argument;
  // Created suspended so that the id is in the set before the thread can
  // fault.
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, RunWorker, start, CREATE_SUSPENDED, &id);
  if (!thread) {
    Release(start);
    return nullptr;
  }
  RecordWorkerThread(id);
  ResumeThread(thread);
  return thread;
}
