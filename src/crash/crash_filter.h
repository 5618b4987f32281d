// The process's unhandled-exception filter. It copies the failing thread's
// exception and registers into the one crash record and hands that to the
// crash handler registered at start.
#pragma once
#include "crash/crash_report.h"

// Answers of the handler, and of the filter to the system.
enum CrashAnswer : int {
  kCrashContinueSearch = 0,  // the system's own handling of the crash follows
  kCrashExecuteHandler = 1,  // the process ends without it
};

typedef int (*CrashHandler)(const CrashRecord& record);

// Stores the handler and installs the filter for the process. Called once,
// on the main thread, which it records as such.
void SetCrashHandler(CrashHandler handler);

// The filter itself, as the system calls it (exposed for tests).
struct _EXCEPTION_POINTERS;
long __stdcall CrashFilter(struct _EXCEPTION_POINTERS* info);

// The record of the last report, and the handler's last answer.
const CrashRecord& LastCrashRecord();
int LastCrashAnswer();
