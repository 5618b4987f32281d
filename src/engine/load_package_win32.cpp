/*
 * Supplies the SystemLoadSystem of a running Windows: version and folders come from the platform
 * layer, and redirection is switched off through kernel32.
 */
#include <windows.h>

#include "engine/load_package.h"
#include "engine/setup_state.h"
#include "platform/folder_source.h"
#include "platform/os_version.h"

namespace {

class RunningSystem : public LoadSystem {
 public:
  void CreateBackgroundWindow(SetupState&) override {}
  bool IsVistaOrLater() override { return OsIsNt6OrLater(CurrentOs()); }
  bool DisableFsRedirection(SetupState& state) override {
    // The function is looked up at run time because a static import would keep the engine from
    // starting on a Windows that lacks it.
    typedef BOOL(WINAPI * DisableFn)(PVOID*);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    DisableFn disable = kernel ? reinterpret_cast<DisableFn>(reinterpret_cast<void*>(
                                     GetProcAddress(kernel, "Wow64DisableWow64FsRedirection")))
                               : nullptr;
    if (!disable) return false;
    PVOID old = nullptr;
    if (!disable(&old)) return false;
    // Stored only after success, so a failed call leaves the state's old value untouched.
    state.fsRedirectionOldValue = old;
    return true;
  }
  FolderSource& Folders() override { return SystemFolderSource(); }
};

}  // namespace

LoadSystem& SystemLoadSystem() {
  static RunningSystem system;
  return system;
}
