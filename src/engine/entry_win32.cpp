// The engine's entry point, in place of the run-time's start-up. The engine
// needs none of the start-up's work (argv, environment, atexit tables,
// thread-local data, stdio modes, floating-point set-up) and msvcrt.dll sets
// itself up when it is loaded, so leaving the start-up out (-nostartfiles in
// src/CMakeLists.txt) keeps its code and unwind tables out of engine.exe.
// It is compiled without link-time optimisation (see src/CMakeLists.txt).
#include <windows.h>

#include "platform/system_library_win32.h"

namespace {

// The arguments after the program's own name, as the start-up would pass
// them to WinMain: the name ends at the first blank outside quotes.
char* ArgumentsAfterProgramName(char* p) {
  bool quoted = false;
  for (; static_cast<unsigned char>(*p) > ' ' || (*p && quoted); ++p) {
    if (*p == '"') quoted = !quoted;
  }
  while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
  return p;
}

}  // namespace

// The static objects' constructors, which the linker script lists between a
// -1 and a 0; run from the last to the first, as the start-up runs them.
// The process ends by ExitProcess, so no destructor list is run.
extern "C" void (*__CTOR_LIST__[])();

// The start-up also defined atexit, which destructors of function-local
// statics call on first use; msvcrt.dll exports it only as data. The engine
// ends every run by ExitProcess, which never ran the start-up's list either,
// so nothing needs to be recorded.
extern "C" int atexit(void (*)()) { return 0; }

extern "C" void _fpreset();

extern "C" void __stdcall EngineEntry() {
  // Before any code that could load a library, the system's own included.
  NarrowLibrarySearch();
  _fpreset();  // the floating-point unit as the start-up left it
  unsigned n = 0;
  while (__CTOR_LIST__[n + 1]) ++n;
  for (; n > 0; --n) __CTOR_LIST__[n]();
  WinMain(GetModuleHandleW(nullptr), nullptr, ArgumentsAfterProgramName(GetCommandLineA()), SW_SHOWDEFAULT);
  // WinMain does not return: every way out of the engine ends the process.
  ExitProcess(0);
}
