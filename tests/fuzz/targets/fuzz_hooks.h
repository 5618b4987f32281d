// Hooks for the fuzz targets: fixed folders, no system calls, so that one
// input always takes the same path.
#pragma once
#include "engine/setup_state.h"
#include "package/package_hooks.h"

inline void InstallFuzzHooks() {
  static bool done = false;
  if (done) return;
  done = true;
  PackageHooks h = DefaultPackageHooks();
  h.createBackgroundWindow = [](SetupState&) {};
  h.isVistaOrLater = [] { return true; };
  h.disableFsRedirection = [](SetupState&) { return true; };
  h.windowsFolder = [] { return String("C:\\Windows"); };
  h.windowsFolderW = [] { return String::FromW(u"C:\\Windows"); };
  h.programFilesFolder = [](bool) { return String("C:\\Program Files"); };
  h.sharedBaseFolder = [](int, bool) { return String("C:\\Common Files"); };
  h.pumpMessages = [] {};
  h.stageWait = [](SetupState&) {};
  SetPackageHooks(h);
}
