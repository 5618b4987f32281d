// ole32's and oleaut32's entry points, loaded on the first COM call instead
// of at start: an uninstallation of files and registry values makes none,
// and the two libraries (with the COM runtime they bring) would cost every
// start their loading. The first call also initialises OLE on its thread, as
// the engine's start did for everything before.
#pragma once
#include <windows.h>
#include <oleauto.h>

struct Ole {
  // In the order of the names in ole_win32.cpp.
  HRESULT(WINAPI* initialize)(LPVOID);
  void(WINAPI* uninitialize)();
  HRESULT(WINAPI* createInstance)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
  HRESULT(WINAPI* initializeSecurity)(PSECURITY_DESCRIPTOR, LONG, SOLE_AUTHENTICATION_SERVICE*, void*, DWORD, DWORD,
                                      void*, DWORD, void*);
  void(WINAPI* taskMemFree)(LPVOID);
  BSTR(WINAPI* allocString)(const OLECHAR*);
  void(WINAPI* freeString)(BSTR);
  HRESULT(WINAPI* loadTypeLibEx)(LPCOLESTR, REGKIND, ITypeLib**);
  HRESULT(WINAPI* registerTypeLib)(ITypeLib*, LPOLESTR, LPOLESTR);
  HRESULT(WINAPI* unRegisterTypeLib)(REFGUID, WORD, WORD, LCID, SYSKIND);
};

// Loads both libraries and initialises OLE, once; a library that cannot be
// loaded is fatal, as it was when the system loaded the engine.
const Ole& OleReady();
// OleUninitialize, when OleReady initialised OLE.
void OleDone();
