// The services the package readers need from other subsystems, reached
// through one table so that the readers stay portable and tests can stand in
// for the system. Every entry has a working default.
#pragma once
#include "core/string.h"
#include "package/file_date.h"

struct SetupState;

struct PackageHooks {
  // After settings field 6, unless ProductFlags bit 29 (no background
  // window). Default: nothing (the background window is not built here).
  void (*createBackgroundWindow)(SetupState& state);
  // Whether the system is Windows Vista or later. Default: the OS snapshot.
  bool (*isVistaOrLater)();
  // Switches off file-system redirection for a 64-bit product, keeping the
  // old value in state.fsRedirectionOldValue. Default: the system call on
  // Windows, success on the host.
  bool (*disableFsRedirection)(SetupState& state);
  // The Windows folder, 8-bit (ANSI) and UTF-16, for `<os>`.
  String (*windowsFolder)();
  String (*windowsFolderW)();
  // Installer variables in an 8-bit text. Default: leaves the text alone.
  void (*expandVariables)(SetupState& state, String& text);
  // The Program Files folder (8-bit engine form); for a 64-bit product
  // without its trailing " (x86)".
  String (*programFilesFolder)(bool sixtyFour);
  // The base of a relative shared folder: 1 = Common AppData, else Common
  // Files; for a 64-bit product with its first " (x86)" removed.
  String (*sharedBaseFolder)(int base, bool sixtyFour);
  // Resolves a relative path against a base directory in place; true when
  // the path was made absolute.
  bool (*resolvePath)(String& path, const String& base);
  // Pumps the main thread's window messages between file records.
  void (*pumpMessages)();
  // The minimum time of a progress stage. Default: no wait.
  void (*stageWait)(SetupState& state);
  // Restart-time replacement of a file in use: writes the data to a
  // temporary file, registers the move and appends its own lines to `text`.
  // True when registered. Default: not possible.
  bool (*replaceAtRestart)(SetupState& state, const char* path, const uint8_t* data, int64_t size,
                           const PackageFileDate& date, String& text);
};

PackageHooks& CurrentPackageHooks();
// Installs a table; returns the previous one.
PackageHooks SetPackageHooks(const PackageHooks& hooks);
PackageHooks DefaultPackageHooks();

// The platform part of the defaults (package_hooks_win32.cpp / _host.cpp).
bool SystemDisableFsRedirection(SetupState& state);
void SystemPumpMessages();
