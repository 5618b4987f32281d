// The threads of the process as the crash filter must know them: the main
// thread, and every worker started through StartWorkerThread. A worker that
// faults ends the process without a report, so the set is kept here, below
// every thread launcher of the engine.
#pragma once
#include "core/types.h"

// The thread that set the process up; recorded once at start.
void RecordMainThread(uint32_t id);
uint32_t MainThreadId();

// Ids are only ever added. At most kMaxWorkerThreads are remembered: the
// engine starts one or two.
const int kMaxWorkerThreads = 64;
void RecordWorkerThread(uint32_t id);
bool IsWorkerThread(uint32_t id);

// Starts `run(argument)` on a new thread and records it as a worker.
// Returns the system's thread handle (the caller closes it), or null.
typedef uint32_t (*WorkerRun)(void* argument);
void* StartWorkerThread(WorkerRun run, void* argument);
