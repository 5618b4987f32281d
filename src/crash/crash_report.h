// The crash record and the plain-text report made from it. The text is built
// here from values the platform part gathers (crash_report_win32.cpp), so
// that its layout, which support staff read and compare by eye, is fixed by
// host tests.
#pragma once
#include "core/string.h"
#include "core/types.h"
#include "core/vector.h"

const uint32_t kExceptionAccessViolation = 0xC0000005;
const uint32_t kExceptionStackOverflow = 0xC00000FD;
const uint32_t kExceptionBreakpoint = 0x80000003;
const uint32_t kExceptionSingleStep = 0x80000004;
const uint32_t kExceptionNoncontinuable = 0xC0000025;
const uint32_t kExceptionLanguage = 0xE06D7363;  // thrown by C++ code

// The registers, in the order in which the report lists them.
enum CrashRegister : int {
  kRegFlags, kRegEax, kRegEbx, kRegEcx, kRegEdx, kRegEdi, kRegEsi, kRegEip, kRegEbp, kRegEsp,
  kRegCs, kRegDs, kRegEs, kRegFs, kRegGs, kRegSs, kCrashRegisterCount
};

struct CrashRecord {
  uint32_t code = 0;
  uint32_t address = 0;
  uint32_t memoryAddress = 0;  // access violations: the address that could not be reached
  uint8_t continuable = 0;
  uint8_t write = 0;  // access violations: a write or an execution, not a read
  uint32_t registers[kCrashRegisterCount] = {};
};

struct ProcessModule {
  String path;
  String name;
  uint32_t base = 0;
  uint32_t size = 0;
};

// Everything the report says about the process and the system besides the
// record and the call stack.
struct CrashFacts {
  String product;  // the engine's title, version and edition, as one text
  Vector<ProcessModule> modules;  // in any order; the report sorts them
  int32_t threadId = 0;
  int32_t mainThreadId = 0;
  bool haveTimes = false;
  int64_t runningSeconds = 0;
  int64_t kernelMs = 0;
  int64_t userMs = 0;
  String osName;
  String ieVersion;
  String language;
  uint32_t localeId = 0;
  int32_t codePage = 0;
  bool outOfMemory = false;
};

// The name of an exception code, or null for a code without one.
const char* ExceptionName(uint32_t code);

// What the call-stack walk asks of the process it walks.
class CallStackMemory {
 public:
  // The two words at `address`; false when the 8 bytes cannot be read.
  virtual bool ReadFrame(uint32_t address, uint32_t words[2]) = 0;
  // The symbol that holds `address`; false when there is none.
  virtual bool SymbolAt(uint32_t address, String& name) = 0;

 protected:
  ~CallStackMemory() {}
};

const int kMaxCallStackLines = 128;

// Appends one line per frame of the frame-pointer chain that starts at
// `frame` with the return address `address`. `selfName` is the program's file
// name in upper case.
void AppendCallStack(uint32_t frame, uint32_t address, const Vector<ProcessModule>& modules,
                     const String& selfName, CallStackMemory& memory, String& out);

// Sorts the modules by base address, ascending.
void SortModules(Vector<ProcessModule>& modules);

// Appends the report up to and including the "Call Stack:" title; the call
// stack itself follows it. Sorts facts.modules.
void AppendCrashReportHead(const CrashRecord& record, CrashFacts& facts, String& out);

// Upper case of a to z only: file names are compared the same way on every
// system code page.
void UpperAscii(String& text);
