#include "uninstall/self_removal.h"

#include <windows.h>

#include "core/disk_file.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/batches.h"
#include "engine/earlier_install.h"
#include "engine/setup_state.h"
#include "uninstall/uninstall_folders.h"
#include "uninstall/uninstall_key.h"

namespace {

String ShortForm(const String& pathW) { return ShortPathW(pathW.TextW()); }

}  // namespace

String RecordedUninstallerW(const String& keyName) {
  UninstallEntry entry;
  if (!ReadUninstallEntry(WidePath(keyName), entry)) return String();
  return CommandProgramW(entry.uninstallCommandW);
}

void StartSelfRemoval(SetupState& state, const String& recordedUninstallerW) {
  const String tempW = SystemTempDirectoryW();
  const String batchW = JoinPathW(tempW.TextW(), kSelfRemovalBatchName);
  const String subdirW = WidePath(state.UninstallSubdir);
  const String uninstallerW =
      OwnUninstallerW(CanonicalPathW(recordedUninstallerW.TextW()),
                      CanonicalPathW(JoinPathW(state.installDirWide.TextW(), subdirW.TextW()).TextW()));
  String topW, belowW;
  SelfRemovalFolders(state, topW, belowW);
  const String script = SelfRemovalScript(uninstallerW, topW, belowW, batchW, ShortForm);
  if (SaveFileW(batchW.TextW(), script.Data(), script.Length()) != kFileOk) return;
  // The interpreter starts in the current folder, and a folder that is some
  // process's current folder cannot be removed.
  SetCurrentDirectoryW(reinterpret_cast<const wchar_t*>(tempW.TextW()));
  RunHiddenBatch(batchW);
}
