#include "platform/ole_win32.h"

#include "core/fatal.h"
#include "platform/system_library_win32.h"

namespace {

// Each library's file name, then its entries' names, in the order of Ole's
// members; an empty name ends the list.
const char kEntries[] =
    "ole32.dll\0OleInitialize\0OleUninitialize\0CoCreateInstance\0CoInitializeSecurity\0CoTaskMemFree\0\0"
    "oleaut32.dll\0SysAllocString\0SysFreeString\0LoadTypeLibEx\0RegisterTypeLib\0UnRegisterTypeLib\0\0";
const int kLibraries = 2;

Ole gOle;
bool gReady = false;

const char* Skip(const char* name) {
  while (*name) ++name;
  return name + 1;
}

}  // namespace

const Ole& OleReady() {
  if (gReady) return gOle;
  FARPROC* entry = reinterpret_cast<FARPROC*>(&gOle);
  const char* name = kEntries;
  for (int i = 0; i < kLibraries; ++i) {
    const char* library = name;
    wchar_t file[16];
    int n = 0;
    for (const char* c = name; *c; ++c) file[n++] = wchar_t(*c);
    file[n] = 0;
    HMODULE module = LoadSystemLibrary(file);
    for (name = Skip(name); *name; name = Skip(name)) {
      if (!module || !(*entry++ = GetProcAddress(module, name))) Fatal("%s: %s is missing.", library, name);
    }
    ++name;
  }
  static_assert(sizeof gOle == 10 * sizeof(FARPROC), "one name for each of Ole's entries");
  // Only now: a failure above ends the engine, whose exit calls OleDone.
  gReady = true;
  gOle.initialize(nullptr);
  return gOle;
}

void OleDone() {
  if (gReady) gOle.uninitialize();
}
