// The unhandled-exception filter's rules, with exception records made up
// here and handed to the filter as the system would hand them.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/worker_threads.h"
#include "crash/crash_filter.h"
#include "platform/thread_block.h"

namespace {

// Stands in for what the system passes to a filter. The pointers member refers to this object's
// own record and context, so a Fault must be used where it was built: a copy would still point
// into the original. A temporary lives to the end of its full expression, which covers
// Fault(code).Filter().
struct Fault {
  EXCEPTION_RECORD record = {};
  CONTEXT context = {};
  EXCEPTION_POINTERS pointers = {&record, &context};

  // The register values all differ, so two registers swapped on the way into the CrashRecord would
  // show up. NumberParameters stays 0 until Params is called.
  Fault(DWORD code, DWORD flags = 0) {
    record.ExceptionCode = code;
    record.ExceptionFlags = flags;
    record.ExceptionAddress = reinterpret_cast<void*>(0x00401234);
    context.EFlags = 0x246;
    context.Eax = 0xA;
    context.Ebx = 0xB;
    context.Ecx = 0xC;
    context.Edx = 0xD;
    context.Edi = 0xD1;
    context.Esi = 0x51;
    context.Eip = 0x00401234;
    context.Ebp = 0x0064FD38;
    context.Esp = 0x0064FCE0;
    context.SegCs = 0x23;
    context.SegDs = 0x2B;
    context.SegEs = 0x2C;
    context.SegFs = 0x6B;
    context.SegGs = 0x63;
    context.SegSs = 0x2D;
  }
  // For an access violation the first value is the kind of access (0 read, 1 write, 8 execute) and
  // the second the address touched.
  Fault& Params(ULONG_PTR first, ULONG_PTR second) {
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = first;
    record.ExceptionInformation[1] = second;
    return *this;
  }
  long Filter() { return CrashFilter(&pointers); }
};

// The registered handler is a plain function without a context argument, so its inputs and results
// travel through these globals.
int gCalls = 0;
int gAnswer = kCrashExecuteHandler;
CrashRecord gSeen;
void (*gInside)() = nullptr;

int Handler(const CrashRecord& record) {
  ++gCalls;
  gSeen = record;
  if (gInside) gInside();
  return gAnswer;
}

class CrashFilterTest : public ::testing::Test {
 protected:
  // The handler is not registered here. The first test does that and the later ones build on it,
  // so it has to run before them in the same process. gSeen keeps its value from the previous
  // call.
  void SetUp() override {
    gCalls = 0;
    gAnswer = kCrashExecuteHandler;
    gInside = nullptr;
  }
};

// Runs first: nothing is registered yet.
TEST_F(CrashFilterTest, WithoutAHandlerTheSystemDecides) {
  EXPECT_EQ(Fault(EXCEPTION_ACCESS_VIOLATION).Filter(), kCrashContinueSearch);
  SetCrashHandler(Handler);
  EXPECT_EQ(MainThreadId(), GetCurrentThreadId());
}

TEST_F(CrashFilterTest, IgnoredCodesAndMissingInformation) {
  const DWORD ignored[] = {0x80000003, 0x80000004, 0xC0000025, 0xE06D7363};
  for (DWORD code : ignored) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Fault(code).Filter(), kCrashContinueSearch);
  }
  EXPECT_EQ(CrashFilter(nullptr), kCrashContinueSearch);
  EXCEPTION_POINTERS empty = {nullptr, nullptr};
  EXPECT_EQ(CrashFilter(&empty), kCrashContinueSearch);
  // Covers the six calls above: four codes, a null pointer, and a pair of null pointers.
  EXPECT_EQ(gCalls, 0);
}

TEST_F(CrashFilterTest, TheRecordAndTheAnswer) {
  struct Case {
    DWORD code;
    DWORD flags;
    int params;
    ULONG_PTR first, second;
    uint32_t memoryAddress;
    uint8_t write, continuable;
  } cases[] = {
      {EXCEPTION_ACCESS_VIOLATION, 0, 2, 1, 0, 0, 1, 1},              // write to 0
      {EXCEPTION_ACCESS_VIOLATION, 0, 2, 0, 0x10, 0x10, 0, 1},        // read
      {EXCEPTION_ACCESS_VIOLATION, 0, 2, 8, 0x500000, 0x500000, 1, 1},  // execution counts as a write
      {EXCEPTION_ACCESS_VIOLATION, 0, 0, 0, 0, 0, 0, 1},              // no parameters
      {EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 2, 1, 0x10, 0, 0, 1},         // parameters only count for violations
      {0xC0000409, EXCEPTION_NONCONTINUABLE, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Fault f(c.code, c.flags);
    // The params column acts as a yes or no; Params sets the count to two itself.
    if (c.params) f.Params(c.first, c.second);
    gCalls = 0;
    // Two different answers for the same fault show that the filter returns the handler's choice
    // unchanged, and that a second crash is reported like the first.
    for (int answer : {kCrashExecuteHandler, kCrashContinueSearch}) {
      gAnswer = answer;
      EXPECT_EQ(f.Filter(), answer);
      EXPECT_EQ(LastCrashAnswer(), answer);
    }
    EXPECT_EQ(gCalls, 2);
    EXPECT_EQ(gSeen.code, c.code);
    EXPECT_EQ(gSeen.address, 0x00401234u);
    EXPECT_EQ(gSeen.memoryAddress, c.memoryAddress);
    EXPECT_EQ(gSeen.write, c.write);
    EXPECT_EQ(gSeen.continuable, c.continuable);
    // Listed in the order of CrashRecord's slots: flags, general registers, Eip, Ebp, Esp, then
    // the segments.
    const uint32_t registers[kCrashRegisterCount] = {0x246, 0xA,  0xB,  0xC,  0xD,  0xD1, 0x51, 0x00401234,
                                                      0x0064FD38, 0x0064FCE0, 0x23, 0x2B, 0x2C, 0x6B, 0x63, 0x2D};
    for (int i = 0; i < kCrashRegisterCount; ++i) EXPECT_EQ(gSeen.registers[i], registers[i]) << i;
    EXPECT_EQ(LastCrashRecord().code, c.code);
  }
}

// A fault inside the handler goes to the system; the handler is not asked
// twice, and the next crash is reported again.
TEST_F(CrashFilterTest, AFaultInsideTheHandlerGoesToTheSystem) {
  // Static, because a lambda that becomes a plain function pointer cannot capture locals.
  static long inner = -1;
  gInside = [] { inner = Fault(EXCEPTION_ACCESS_VIOLATION).Filter(); };
  EXPECT_EQ(Fault(EXCEPTION_ACCESS_VIOLATION).Filter(), kCrashExecuteHandler);
  EXPECT_EQ(inner, kCrashContinueSearch);
  EXPECT_EQ(gCalls, 1);
  gInside = nullptr;
  // The count going from 1 to 2 shows that the guard against nested faults is released once the
  // outer call has returned.
  EXPECT_EQ(Fault(EXCEPTION_ACCESS_VIOLATION).Filter(), kCrashExecuteHandler);
  EXPECT_EQ(gCalls, 2);
}

long gThreadAnswer = -1;
uint32_t FilterOnThisThread(void*) {
  gThreadAnswer = Fault(EXCEPTION_ACCESS_VIOLATION).Filter();
  return 0;
}
// CreateThread needs the WINAPI calling convention, while StartWorkerThread takes the plain
// signature.
DWORD WINAPI FilterOnPlainThread(void*) { return FilterOnThisThread(nullptr); }

TEST_F(CrashFilterTest, WorkersEndTheProcessWithoutAReport) {
  // The handler would answer "continue search", so the worker's "execute handler" below can come
  // only from the filter itself.
  gAnswer = kCrashContinueSearch;
  HANDLE worker = StartWorkerThread(FilterOnThisThread, nullptr);
  ASSERT_NE(worker, nullptr);
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
  EXPECT_EQ(gThreadAnswer, kCrashExecuteHandler);
  EXPECT_EQ(gCalls, 0);
  // Any other thread is reported.
  HANDLE plain = CreateThread(nullptr, 0, FilterOnPlainThread, nullptr, 0, nullptr);
  WaitForSingleObject(plain, INFINITE);
  CloseHandle(plain);
  EXPECT_EQ(gThreadAnswer, kCrashContinueSearch);
  EXPECT_EQ(gCalls, 1);
}

// After a stack overflow the handler runs on a stack of its own, inside
// the limits the system checks exception frames against, and the thread's
// own limits come back afterwards.
TEST_F(CrashFilterTest, StackOverflowIsReportedOnAStackOfItsOwn) {
  static NT_TIB inside;
  static char* local;
  // The overflow here is just an exception code; the test thread's stack is not exhausted. The
  // address of a local tells which stack the handler runs on, and the thread block is copied
  // because its limits are put back before the filter returns.
  gInside = [] {
    char here;
    local = &here;
    inside = *static_cast<NT_TIB*>(CurrentThreadBlock());
  };
  NT_TIB* tib = static_cast<NT_TIB*>(CurrentThreadBlock());
  const NT_TIB before = *tib;
  EXPECT_EQ(Fault(EXCEPTION_STACK_OVERFLOW).Filter(), kCrashExecuteHandler);
  EXPECT_EQ(gCalls, 1);
  EXPECT_EQ(gSeen.code, EXCEPTION_STACK_OVERFLOW);
  EXPECT_NE(inside.StackBase, before.StackBase);
  // Stacks grow downwards: StackLimit is the low end and belongs to the range, StackBase is the
  // high end and lies just past it.
  EXPECT_GE(local, static_cast<char*>(inside.StackLimit));
  EXPECT_LT(local, static_cast<char*>(inside.StackBase));
  EXPECT_GE(static_cast<char*>(inside.StackBase) - static_cast<char*>(inside.StackLimit), 64 * 1024);
  EXPECT_EQ(tib->StackBase, before.StackBase);
  EXPECT_EQ(tib->StackLimit, before.StackLimit);
}

}  // namespace
