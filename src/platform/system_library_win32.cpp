#include "platform/system_library_win32.h"

HMODULE LoadSystemLibrary(const wchar_t* name) {
  wchar_t path[MAX_PATH + 32];
  // The 32-bit libraries: on 64-bit Windows they are in SysWOW64, and with
  // redirection switched off for a 64-bit product System32 holds the 64-bit
  // ones, which this process cannot load.
  UINT n = GetSystemWow64DirectoryW(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) n = GetSystemDirectoryW(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || lstrlenW(name) > 30) return nullptr;
  path[n] = L'\\';
  lstrcpyW(path + n + 1, name);
  return LoadLibraryW(path);
}
