#include "platform/system_library_win32.h"

namespace {

bool gSystemOnly = false;

template <typename T>
T Entry(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

void NarrowLibrarySearch() {
  // Present from Windows 8 and on 7 with its loader update.
  typedef BOOL(WINAPI * SetDefaultDirectories)(DWORD);
  SetDefaultDirectories narrow =
      Entry<SetDefaultDirectories>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  gSystemOnly = narrow && narrow(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Elsewhere the installer's folder stays in the search: every load of the
  // engine's own names a full path.
  if (!gSystemOnly) SetDllDirectoryW(L"");
}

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

HMODULE LoadProductLibrary(const wchar_t* path) {
  // The two ways cannot be combined; the first exists where the search
  // could be narrowed.
  return LoadLibraryExW(path, nullptr,
                        gSystemOnly ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                                    : LOAD_WITH_ALTERED_SEARCH_PATH);
}

const VersionLibrary& VersionEntries() {
  static VersionLibrary entries;
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    HMODULE dll = LoadSystemLibrary(L"version.dll");
    entries.infoSize = Entry<VersionLibrary::InfoSize>(dll, "GetFileVersionInfoSizeW");
    entries.info = Entry<VersionLibrary::Info>(dll, "GetFileVersionInfoW");
    entries.query = Entry<VersionLibrary::Query>(dll, "VerQueryValueW");
  }
  return entries;
}
