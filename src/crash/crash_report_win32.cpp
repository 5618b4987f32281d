#include <windows.h>

#include "core/memory.h"
#include "core/worker_threads.h"
#include "crash/crash_report_system.h"
#include "engine/setup_state.h"
#include "platform/guarded_call.h"
#include "platform/os_version.h"
#include "platform/system_library_win32.h"

namespace {

// Null when the library lacks the export, so callers test the result before use. Nothing checks T
// against the real signature.
template <typename T>
T Function(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The engine has no version of its own in the report's product line; the
// edition names the engine build.
const char kEngineEdition[] = "Standard";

// The tool-help entry as kernel32 fills it: 548 bytes, 8-bit names.
struct ModuleEntry {
  DWORD size;
  DWORD moduleId;
  DWORD processId;
  DWORD globalUsage;
  DWORD processUsage;
  BYTE* base;
  DWORD baseSize;
  HMODULE module;
  char name[256];
  char path[260];
};
// Eight 4-byte fields and the two texts make 32 + 256 + 260 = 548. This holds only with 4-byte
// pointers, so a 64-bit build stops here.
static_assert(sizeof(ModuleEntry) == 548, "the tool-help module entry");
const DWORD kSnapModules = 8;  // TH32CS_SNAPMODULE

typedef HANDLE(WINAPI* SnapshotFn)(DWORD, DWORD);
typedef BOOL(WINAPI* ModuleWalkFn)(HANDLE, ModuleEntry*);
typedef BOOL(WINAPI* EnumModulesFn)(HANDLE, HMODULE*, DWORD, DWORD*);
typedef DWORD(WINAPI* ModuleTextFn)(HANDLE, HMODULE, char*, DWORD);
struct ModuleInfo {
  void* base;
  DWORD size;
  void* entry;
};
typedef BOOL(WINAPI* ModuleInfoFn)(HANDLE, HMODULE, ModuleInfo*, DWORD);

struct Listing {
  Vector<ProcessModule>* out;
  HANDLE process;
};

void Add(Vector<ProcessModule>& out, const char* path, const char* name, uintptr_t base, uint32_t size) {
  ProcessModule& m = out.AppendNew();
  m.path = String(path);
  m.name = String(name);
  m.base = uint32_t(base);
  m.size = size;
}

// The tool-help functions are kernel32's; no library of another name has
// them.
bool ListWithToolHelp(Vector<ProcessModule>& out) {
  HMODULE dll = GetModuleHandleW(L"kernel32.dll");
  SnapshotFn snapshot = Function<SnapshotFn>(dll, "CreateToolhelp32Snapshot");
  ModuleWalkFn first = Function<ModuleWalkFn>(dll, "Module32First");
  ModuleWalkFn next = Function<ModuleWalkFn>(dll, "Module32Next");
  if (!snapshot || !first || !next) return false;
  HANDLE shot = snapshot(kSnapModules, GetCurrentProcessId());
  if (shot != INVALID_HANDLE_VALUE) {
    ModuleEntry entry;
    entry.size = sizeof entry;
    for (BOOL more = first(shot, &entry); more; more = next(shot, &entry))
      Add(out, entry.path, entry.name, uintptr_t(entry.base), entry.baseSize);
    CloseHandle(shot);
  }
  return !out.IsEmpty();
}

bool ListWithProcessStatus(Vector<ProcessModule>& out, HANDLE process) {
  HMODULE dll = LoadSystemLibrary(L"psapi.dll");
  if (!dll) return false;
  EnumModulesFn list = Function<EnumModulesFn>(dll, "EnumProcessModules");
  ModuleTextFn path = Function<ModuleTextFn>(dll, "GetModuleFileNameExA");
  ModuleTextFn name = Function<ModuleTextFn>(dll, "GetModuleBaseNameA");
  ModuleInfoFn info = Function<ModuleInfoFn>(dll, "GetModuleInformation");
  DWORD bytes = 0;
  if (list && path && name && info && list(process, nullptr, 0, &bytes) && bytes) {
    HMODULE* handles = static_cast<HMODULE*>(Allocate(bytes));
    DWORD filled = 0;
    if (list(process, handles, bytes, &filled)) {
      if (filled > bytes) filled = bytes;
      for (DWORD i = 0; i < filled / 4; ++i) {
        ModuleInfo mi = {};
        char p[1024] = {};
        char n[1024] = {};
        if (!info(process, handles[i], &mi, sizeof mi)) continue;
        path(process, handles[i], p, 1023);
        name(process, handles[i], n, 1023);
        Add(out, p, n, uintptr_t(mi.base), mi.size);
      }
    }
    Release(handles);
  }
  FreeLibrary(dll);
  return !out.IsEmpty();
}

void ListGuarded(void* parameter) {
  Listing& l = *static_cast<Listing*>(parameter);
  // GetCurrentProcess gives a constant pseudo handle, which ListProcessModules puts in for null.
  // Tool-help is tried only then, since its snapshot is taken of this process.
  if (l.process == GetCurrentProcess() && ListWithToolHelp(*l.out)) return;
  l.out->SetCount(0);
  ListWithProcessStatus(*l.out, l.process);
}

// ---- The call stack.

typedef BOOL(WINAPI* SymInitializeFn)(HANDLE, const char*, BOOL);
typedef BOOL(WINAPI* SymFromAddrFn)(HANDLE, DWORD64, DWORD64*, void*);

const int kSymbolRecordSize = 88;  // the fixed part, with the first name byte
const int kSymbolNameMax = 2000;

struct SymbolRecord {
  ULONG sizeOfStruct;
  ULONG typeIndex;
  ULONG64 reserved[2];
  ULONG index;
  ULONG size;
  ULONG64 modBase;
  ULONG flags;
  ULONG64 value;
  ULONG64 address;
  ULONG registerId;
  ULONG scope;
  ULONG tag;
  ULONG nameLen;
  ULONG maxNameLen;
  char name[kSymbolNameMax + 1];
};
// The name starts at byte 84. The library's 88 bytes are those 84, one name byte and 3 bytes of
// padding to the 8-byte alignment.
static_assert(__builtin_offsetof(SymbolRecord, name) == kSymbolRecordSize - 4, "the debug-help symbol record");

// Asks the system about the pages, so that a bad frame pointer can be turned down without reading
// through it. One query covers one run of like pages, hence the loop: 8 bytes at 0x0012FFFC reach
// into the page at 0x00130000, which may belong to another region.
bool Readable(const void* address, size_t bytes) {
  const char* p = static_cast<const char*>(address);
  const char* end = p + bytes;
  while (p < end) {
    MEMORY_BASIC_INFORMATION mi;
    if (!VirtualQuery(p, &mi, sizeof mi) || mi.State != MEM_COMMIT) return false;
    // Reading a guard page would raise an exception and remove the guard, so it counts as
    // unreadable although it is committed.
    if (mi.Protect & (PAGE_NOACCESS | PAGE_GUARD)) return false;
    const char* regionEnd = static_cast<const char*>(mi.BaseAddress) + mi.RegionSize;
    if (regionEnd <= p) return false;
    p = regionEnd;
  }
  return true;
}

class ProcessMemory : public CallStackMemory {
 public:
  explicit ProcessMemory(SymFromAddrFn fromAddress) : fromAddress_(fromAddress) {}

  bool ReadFrame(uint32_t address, uint32_t words[2]) override {
    const uint32_t* p = reinterpret_cast<const uint32_t*>(uintptr_t(address));
    if (!Readable(p, 8)) return false;
    words[0] = p[0];
    words[1] = p[1];
    return true;
  }

  bool SymbolAt(uint32_t address, String& name) override {
    if (!fromAddress_) return false;
    SymbolRecord& s = record_;
    ZeroMemory(&s, sizeof s);
    // The library expects the size of its own structure here, not that of this longer record.
    s.sizeOfStruct = kSymbolRecordSize;
    s.maxNameLen = kSymbolNameMax;
    DWORD64 displacement = 0;
    if (!fromAddress_(GetCurrentProcess(), address, &displacement, &s)) return false;
    if (!Readable(s.name, 1)) return false;
    // The reported length can exceed the room given: with a nameLen of 2500 at most 2000
    // characters are taken, fewer if a zero byte comes first.
    uint32_t length = s.nameLen < kSymbolNameMax ? s.nameLen : kSymbolNameMax;
    uint32_t n = 0;
    while (n < length && s.name[n]) ++n;
    name.Assign(s.name, int32_t(n));
    return true;
  }

 private:
  SymFromAddrFn fromAddress_;
  SymbolRecord record_;
};

struct Walk {
  uint32_t frame;
  uint32_t address;
  String* out;
  SymFromAddrFn fromAddress;
};

void WalkGuarded(void* parameter) {
  Walk& w = *static_cast<Walk*>(parameter);
  // One zeroed byte more than the call may fill, so a cut path still ends. From C:\App\Setup.exe
  // the loop leaves Setup.exe, and selfName becomes SETUP.EXE.
  char self[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const char* name = self;
  for (const char* p = self; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  String selfName(name);
  UpperAscii(selfName);
  Vector<ProcessModule> modules;
  ListProcessModules(modules, nullptr);
  ProcessMemory memory(w.fromAddress);
  AppendCallStack(w.frame, w.address, modules, selfName, memory, *w.out);
}

// ---- The facts.

typedef BOOL(WINAPI* ProcessTimesFn)(HANDLE, FILETIME*, FILETIME*, FILETIME*, FILETIME*);

int64_t Ticks(const FILETIME& t) { return (int64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

void ReadTimes(CrashFacts& facts) {
  ProcessTimesFn times =
      Function<ProcessTimesFn>(GetModuleHandleA("kernel32.dll"), "GetProcessTimes");
  if (!times) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return;
  }
  FILETIME created, ended, kernel, user, createdLocal, now;
  if (!times(GetCurrentProcess(), &created, &ended, &kernel, &user)) return;
  SYSTEMTIME local;
  GetLocalTime(&local);
  // The creation time is UTC and the clock reading is local, so the first is converted before they
  // are subtracted. Until both conversions succeed, haveTimes stays false.
  if (!FileTimeToLocalFileTime(&created, &createdLocal) || !SystemTimeToFileTime(&local, &now)) return;
  facts.haveTimes = true;
  // FILETIME counts 100 ns units: 25,000,000 of them give 2 seconds here, and 156,250 give 15 ms
  // below.
  facts.runningSeconds = (Ticks(now) - Ticks(createdLocal)) / 10000000;
  facts.kernelMs = Ticks(kernel) / 10000;
  facts.userMs = Ticks(user) / 10000;
}

String InternetExplorerVersion() {
  String version;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return version;
  char text[256] = {};
  DWORD type = 0;
  // Registry text may be stored without a terminator; the byte held back stays zero and ends it.
  DWORD size = sizeof text - 1;
  if (RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ))
    version = String(text);
  RegCloseKey(key);
  return version;
}

}  // namespace

bool ListProcessModules(Vector<ProcessModule>& out, void* process) {
  Listing l = {&out, process ? static_cast<HANDLE>(process) : GetCurrentProcess()};
  // A listing that was broken off may be partial, so it is dropped.
  if (!CallGuarded(ListGuarded, &l)) out.SetCount(0);
  return !out.IsEmpty();
}

void WriteCallStack(uint32_t frame, uint32_t address, String& out) {
  HMODULE dbghelp = LoadSystemLibrary(L"dbghelp.dll");
  Walk w = {frame, address, &out, nullptr};
  if (dbghelp) {
    w.fromAddress = Function<SymFromAddrFn>(dbghelp, "SymFromAddr");
    SymInitializeFn initialize = Function<SymInitializeFn>(dbghelp, "SymInitialize");
    if (initialize) initialize(GetCurrentProcess(), nullptr, TRUE);
  }
  CallGuarded(WalkGuarded, &w);
  if (dbghelp) FreeLibrary(dbghelp);
}

void BuildCrashReport(const CrashRecord& record, String& out) {
  CrashFacts facts;
  ListProcessModules(facts.modules, nullptr);
  facts.product = gSetup.engineTitle;
  facts.product.Append("  ");  // the engine's version text is empty
  facts.product.Append(kEngineEdition);
  facts.threadId = int32_t(GetCurrentThreadId());
  facts.mainThreadId = int32_t(MainThreadId());
  ReadTimes(facts);
  facts.osName = OsName(CurrentOs(), kOsNameFull);
  facts.ieVersion = InternetExplorerVersion();
  char language[1024] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLANGUAGE, language, sizeof language)) facts.language = String(language);
  facts.localeId = GetUserDefaultLCID();
  facts.codePage = int32_t(GetACP());
  facts.outOfMemory = OutOfMemoryOccurred();
  // The head ends with the call stack's title, so the stack lines have to be the next thing
  // appended.
  AppendCrashReportHead(record, facts, out);
  WriteCallStack(record.registers[kRegEbp], record.registers[kRegEip], out);
}
