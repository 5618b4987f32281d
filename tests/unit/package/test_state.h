// A SetupState with hooks that stand in for the system, for the reader tests.
#pragma once
#include "engine/setup_state.h"
#include "package/package_hooks.h"

namespace testpkg {

struct HookLog {
  int backgroundWindows = 0;
  bool vista = true;
  bool redirectionOk = true;
  int redirections = 0;
};

inline HookLog& Log() {
  static HookLog log;
  return log;
}

// Installs hooks with fixed folders for the life of the object.
class ScopedHooks {
 public:
  ScopedHooks() {
    Log() = HookLog();
    PackageHooks h = DefaultPackageHooks();
    h.createBackgroundWindow = [](SetupState&) { ++Log().backgroundWindows; };
    h.isVistaOrLater = [] { return Log().vista; };
    h.disableFsRedirection = [](SetupState&) { ++Log().redirections; return Log().redirectionOk; };
    h.windowsFolder = [] { return String("C:\\Windows"); };
    h.windowsFolderW = [] { return String::FromW(u"C:\\Windows"); };
    h.programFilesFolder = [](bool sixtyFour) { return String(sixtyFour ? "C:\\Program Files" : "C:\\Program Files (x86)"); };
    h.sharedBaseFolder = [](int base, bool) { return String(base == 1 ? "C:\\ProgramData" : "C:\\Common Files"); };
    h.pumpMessages = [] {};
    old_ = SetPackageHooks(h);
  }
  ~ScopedHooks() { SetPackageHooks(old_); }

 private:
  PackageHooks old_;
};

}  // namespace testpkg
