#include "uninstall/self_removal.h"

#include <windows.h>

#include "core/disk_file.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/batches.h"
#include "engine/earlier_install.h"
#include "engine/setup_state.h"

namespace {

// Full, without "." and "..", in long form: the form the guards compare.
String CanonicalW(const String& pathW) {
  wchar_t full[MAX_PATH * 2];
  DWORD n = GetFullPathNameW(reinterpret_cast<const wchar_t*>(pathW.TextW()), MAX_PATH * 2, full, nullptr);
  if (n == 0 || n >= MAX_PATH * 2) return String();
  return LongPathW(reinterpret_cast<const wchar16*>(full));
}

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
  const String uninstallerW = OwnUninstallerW(CanonicalW(recordedUninstallerW),
                                              CanonicalW(JoinPathW(state.installDirWide.TextW(), subdirW.TextW())));
  const String script = SelfRemovalScript(uninstallerW, state.installDirWide, subdirW, batchW);
  if (SaveFileW(batchW.TextW(), script.Data(), script.Length()) != kFileOk) return;
  // The interpreter starts in the current folder, and a folder that is some
  // process's current folder cannot be removed.
  SetCurrentDirectoryW(reinterpret_cast<const wchar_t*>(tempW.TextW()));
  RunHiddenBatch(batchW);
}
