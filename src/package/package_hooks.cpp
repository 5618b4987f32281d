/*
 * Supplies the default table of system services and holds the one in force. DefaultPackageHooks
 * fills every entry, with local functions here or with the platform's System functions. Callers
 * reach the table through CurrentPackageHooks, and SetPackageHooks swaps it as a whole. The folder
 * defaults ask SystemFolderSource and fall back to fixed names when it gives nothing.
 */
#include "package/package_hooks.h"

#include "core/path.h"
#include "engine/setup_state.h"
#include "platform/folder_source.h"
#include "platform/os_version.h"

namespace {

const int kCsidlCommonAppData = 35;
const int kCsidlProgramFiles = 38;
const int kCsidlProgramFilesCommon = 43;

void NoBackgroundWindow(SetupState&) {}
bool SnapshotIsVista() { return OsIsNt6OrLater(CurrentOs()); }
String WindowsFolderA() { return SystemFolderSource().WindowsDirectoryA(); }
String WindowsFolderW() { return SystemFolderSource().WindowsDirectory(); }
void NoVariables(SetupState&, String&) {}
void NoStageWait(SetupState&) {}
bool NoRestartReplacement(SetupState&, const char*, const uint8_t*, int64_t, const PackageFileDate&, String&) {
  return false;
}

// An empty result means the folder was not found; ProgramFiles and SharedBase test for it and use
// their own fallback.
String ShellFolder8(int csidl) {
  String wide = SystemFolderSource().ShellFolder(csidl);
  return wide.IsEmpty() ? String() : PathFromWide(wide.TextW());
}

String ProgramFiles(bool sixtyFour) {
  String folder = ShellFolder8(kCsidlProgramFiles);
  if (folder.IsEmpty()) folder = "c:\\Program Files";
  // The suffix is six characters with its leading space: "C:\Program Files (x86)" becomes
  // "C:\Program Files".
  if (sixtyFour && folder.EndsWith(" (x86)")) folder.SetLength(folder.Length() - 6);
  return folder;
}

String SharedBase(int base, bool sixtyFour) {
  String folder = ShellFolder8(base == 1 ? kCsidlCommonAppData : kCsidlProgramFilesCommon);
  if (folder.IsEmpty()) folder = JoinPath(ProgramFiles(false).Text(), "Common Files");
  // The suffix sits in the middle here, as in "C:\Program Files (x86)\Common Files", so it is cut
  // out wherever it first occurs and not just at the end.
  if (sixtyFour) folder.Replace(" (x86)", "", kReplaceFirstOnly);
  return folder;
}

// A plain form of the relative-path rule: absolute and UNC paths stay, the
// rest is joined to the base. The platform layer supplies the full rule.
bool JoinRelative(String& path, const String& base) {
  // Trimming works on a copy, so path keeps its blanks whenever the result is false.
  String trimmed = path;
  trimmed.Trim();
  if (trimmed.IsEmpty() || base.IsEmpty() || IsAbsolutePath(trimmed.Text())) return false;
  path = JoinPath(base.Text(), trimmed.Text());
  return true;
}

// Set up during static initialisation, so static initialisers in other source files must not rely
// on it.
PackageHooks gHooks = DefaultPackageHooks();

}  // namespace

PackageHooks DefaultPackageHooks() {
  PackageHooks h;
  h.createBackgroundWindow = NoBackgroundWindow;
  h.isVistaOrLater = SnapshotIsVista;
  h.disableFsRedirection = SystemDisableFsRedirection;
  h.windowsFolder = WindowsFolderA;
  h.windowsFolderW = WindowsFolderW;
  h.expandVariables = NoVariables;
  h.programFilesFolder = ProgramFiles;
  h.sharedBaseFolder = SharedBase;
  h.resolvePath = JoinRelative;
  h.pumpMessages = SystemPumpMessages;
  h.stageWait = NoStageWait;
  h.replaceAtRestart = NoRestartReplacement;
  return h;
}

PackageHooks& CurrentPackageHooks() { return gHooks; }

PackageHooks SetPackageHooks(const PackageHooks& hooks) {
  // Copied before the overwrite, so a caller can put the former table back by passing the result
  // in again.
  PackageHooks old = gHooks;
  gHooks = hooks;
  return old;
}
