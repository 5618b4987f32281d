#include <windows.h>

#include "core/lock.h"
#include "core/worker_threads.h"
#include "crash/crash_filter.h"
#include "platform/guarded_call.h"
#include "platform/thread_block.h"

namespace {

CrashHandler gHandler = nullptr;
CrashRecord gRecord;
int gLastAnswer = kCrashContinueSearch;
int gBusy = 0;  // set while the handler runs

// The stack the report runs on after a stack overflow: set aside when the
// filter is installed, so that it is there when memory is short; the system
// gives it pages only when a crash touches them.
const uint32_t kReportStackSize = 256 * 1024;
char* gReportStack = nullptr;
int gReportStackInUse = 0;

void AskWorker(void* answer) { *static_cast<bool*>(answer) = IsWorkerThread(GetCurrentThreadId()); }

bool IsWorker() {
  bool worker = false;
  if (!CallGuarded(AskWorker, &worker)) return false;
  return worker;
}

void FillRecord(const EXCEPTION_RECORD& e, const CONTEXT& c) {
  gRecord = CrashRecord();
  gRecord.code = e.ExceptionCode;
  gRecord.address = uint32_t(uintptr_t(e.ExceptionAddress));
  gRecord.continuable = (e.ExceptionFlags & EXCEPTION_NONCONTINUABLE) ? 0 : 1;
  if (e.ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
    if (e.NumberParameters >= 1) gRecord.write = e.ExceptionInformation[0] != 0;
    if (e.NumberParameters >= 2) gRecord.memoryAddress = uint32_t(e.ExceptionInformation[1]);
  }
  const uint32_t values[kCrashRegisterCount] = {
      c.EFlags, c.Eax, c.Ebx, c.Ecx, c.Edx, c.Edi, c.Esi, c.Eip,
      c.Ebp, c.Esp, c.SegCs, c.SegDs, c.SegEs, c.SegFs, c.SegGs, c.SegSs,
  };
  for (int i = 0; i < kCrashRegisterCount; ++i) gRecord.registers[i] = values[i];
}

int Report(void* parameter) {
  EXCEPTION_POINTERS* info = static_cast<EXCEPTION_POINTERS*>(parameter);
  if (IsWorker()) return kCrashExecuteHandler;
  if (!gHandler) return kCrashContinueSearch;
  // One report at a time, for the whole process: a fault inside the handler,
  // or on a second thread meanwhile, goes to the system.
  if (AtomicExchange(gBusy, 1)) return kCrashContinueSearch;
  FillRecord(*info->ExceptionRecord, *info->ContextRecord);
  int answer = gHandler(gRecord);
  gLastAnswer = answer;
  AtomicStore(gBusy, 0);
  return answer;
}

// Runs `run(parameter)` with the stack pointer at `top`, and returns there
// with the old one.
__attribute__((noinline)) int CallOnStack(uintptr_t top, int (*run)(void*), void* parameter) {
  int result;
  __asm__ volatile(
      "movl %%esp, %%ebx\n\t"
      "movl %1, %%esp\n\t"
      "pushl %3\n\t"
      "call *%2\n\t"
      "movl %%ebx, %%esp"
      : "=a"(result)
      : "r"(top), "r"(run), "r"(parameter)
      : "ebx", "ecx", "edx", "memory", "cc");
  return result;
}

// An overflowed thread has a page or two of stack left, far too little for
// the report and its dialog. They run on a stack of their own; the thread's
// own frames stay as they were, so that the report's call stack can walk
// them, and the thread never resumes. The system accepts exception frames
// only inside the thread's stack limits, so the limits follow the switch:
// a fault caught inside the report (module list, frame walk) is still
// caught.
int ReportOnOwnStack(EXCEPTION_POINTERS* info) {
  if (!gReportStack) return Report(info);  // better a try on what is left than none
  // A second overflow meanwhile would share the stack: it goes to the
  // system, as any crash does while a report is being made.
  if (AtomicExchange(gReportStackInUse, 1)) return kCrashContinueSearch;
  NT_TIB* tib = static_cast<NT_TIB*>(CurrentThreadBlock());
  void* const base = tib->StackBase;
  void* const limit = tib->StackLimit;
  char* top = gReportStack + kReportStackSize;
  tib->StackBase = top;
  tib->StackLimit = gReportStack;
  int answer = CallOnStack(uintptr_t(top) - 16, Report, info);
  tib->StackBase = base;
  tib->StackLimit = limit;
  AtomicStore(gReportStackInUse, 0);
  return answer;
}

}  // namespace

long __stdcall CrashFilter(EXCEPTION_POINTERS* info) {
  if (!info || !info->ExceptionRecord || !info->ContextRecord) return kCrashContinueSearch;
  switch (info->ExceptionRecord->ExceptionCode) {
    case kExceptionBreakpoint:
    case kExceptionSingleStep:
    case kExceptionNoncontinuable:
    case kExceptionLanguage:
      return kCrashContinueSearch;
    case kExceptionStackOverflow:
      return ReportOnOwnStack(info);
  }
  return Report(info);
}

void SetCrashHandler(CrashHandler handler) {
  RecordMainThread(GetCurrentThreadId());
  gHandler = handler;
  if (!gReportStack)
    gReportStack = static_cast<char*>(VirtualAlloc(nullptr, kReportStackSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  SetUnhandledExceptionFilter(CrashFilter);
}

const CrashRecord& LastCrashRecord() { return gRecord; }

int LastCrashAnswer() { return gLastAnswer; }
