// The crash report as the running system gives it (Windows only).
#pragma once
#include "crash/crash_report.h"

// Appends the whole report for `record` of this process.
void BuildCrashReport(const CrashRecord& record, String& out);

// The modules of `process` (null: this one), through the tool-help library,
// else the process-status library. True when at least one was found.
bool ListProcessModules(Vector<ProcessModule>& out, void* process);

// Appends the call-stack lines, with symbol names where the system's
// debug-help library knows them.
void WriteCallStack(uint32_t frame, uint32_t address, String& out);
