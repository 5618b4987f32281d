// Libraries come from the system directory only: a bare name would pick up
// a planted copy beside the installer (a download folder holds anything),
// and so would the system's own loads of a library by bare name.
#pragma once
#include <windows.h>

// First thing in the process: the search for a library by bare name, the
// system's own included, goes to the system directory alone where Windows
// can do that, and at least no longer to the current folder elsewhere.
void NarrowLibrarySearch();

// Null when the library is not there; `name` is the bare file name.
HMODULE LoadSystemLibrary(const wchar_t* name);

// A library of the product by its full path: what it needs comes from its
// own folder and the system directory, never from the installer's.
HMODULE LoadProductLibrary(const wchar_t* path);

// version.dll's entries, looked up on the first use; null when missing.
// The library is not one Windows always takes from its own directory, so it
// is not imported.
struct VersionLibrary {
  typedef DWORD(WINAPI* InfoSize)(LPCWSTR, LPDWORD);
  typedef BOOL(WINAPI* Info)(LPCWSTR, DWORD, DWORD, LPVOID);
  typedef BOOL(WINAPI* Query)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
  InfoSize infoSize;
  Info info;
  Query query;
};
const VersionLibrary& VersionEntries();
