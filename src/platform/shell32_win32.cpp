/*
 * Fills one table of shell32 function pointers on the first request and hands the same table to
 * every later caller. An export that cannot be found leaves its pointer null.
 */
#include "platform/shell32_win32.h"

#include "platform/system_library_win32.h"

namespace {

template <typename T>
T Entry(HMODULE module, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

Shell32 Load() {
  Shell32 entry = {};
  HMODULE module = LoadSystemLibrary(L"shell32.dll");
  // The value-initialised table goes back with all pointers null, so Notify returns false.
  if (!module) return entry;
  entry.changeNotify = Entry<Shell32::ChangeNotify>(module, "SHChangeNotify");
  entry.specialFolderPathA = Entry<Shell32::SpecialFolderPathA>(module, "SHGetSpecialFolderPathA");
  entry.specialFolderPathW = Entry<Shell32::SpecialFolderPathW>(module, "SHGetSpecialFolderPathW");
  entry.knownFolderPath = GetProcAddress(module, "SHGetKnownFolderPath");
  return entry;
}

}  // namespace

const Shell32& Shell32EntryPoints() {
  static const Shell32 entry = Load();
  return entry;
}
