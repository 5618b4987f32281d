// shell32's optional entry points, loaded once from the system directory by
// full path (a bare name could pick up a planted copy) and kept loaded.
#pragma once
#include <windows.h>

struct Shell32 {
  typedef void(WINAPI* ChangeNotify)(LONG, UINT, LPCVOID, LPCVOID);
  typedef BOOL(WINAPI* SpecialFolderPathA)(HWND, LPSTR, int, BOOL);
  typedef BOOL(WINAPI* SpecialFolderPathW)(HWND, LPWSTR, int, BOOL);
  ChangeNotify changeNotify;
  SpecialFolderPathA specialFolderPathA;
  SpecialFolderPathW specialFolderPathW;
  FARPROC knownFolderPath;  // looked up for completeness; no query uses it
};

const Shell32& Shell32EntryPoints();
