// Optional system libraries are loaded from the system directory by full
// path: a bare name could pick up a planted copy beside the installer.
#pragma once
#include <windows.h>

// Null when the library is not there; `name` is the bare file name.
HMODULE LoadSystemLibrary(const wchar_t* name);
