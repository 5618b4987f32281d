/*
 * Windows side of the default hooks: turns off WOW64 file redirection for the calling thread and
 * drains its message queue.
 */
#include <windows.h>

#include "engine/setup_state.h"
#include "package/package_hooks.h"

bool SystemDisableFsRedirection(SetupState& state) {
  typedef BOOL(WINAPI * DisableFn)(PVOID*);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  // Looked up at run time, because a Windows without this export would otherwise refuse to load
  // the program; a missing export gives false.
  DisableFn disable =
      kernel ? reinterpret_cast<DisableFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "Wow64DisableWow64FsRedirection")))
             : nullptr;
  if (!disable) return false;
  PVOID old = nullptr;
  if (!disable(&old)) return false;
  state.fsRedirectionOldValue = old;
  return true;
}

void SystemPumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}
