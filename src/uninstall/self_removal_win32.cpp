#include "uninstall/self_removal.h"

#include <windows.h>

#include "core/disk_file.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/batches.h"
#include "engine/setup_state.h"
#include "engine/variables.h"

namespace {

String ShortForm(const String& pathW) { return ShortPathW(pathW.TextW()); }

}  // namespace

void StartSelfRemoval(SetupState& state) {
  const String tempW = SystemTempDirectoryW();
  const String batchW = JoinPathW(tempW.TextW(), u"delunins.bat");
  const String script = SelfRemovalScript(SystemVariableSystem().InstallerPathW(), state.installDirWide,
                                          WidePath(state.UninstallSubdir), batchW, ShortForm);
  if (SaveFileW(batchW.TextW(), script.Data(), script.Length()) != kFileOk) return;
  // The interpreter starts in the current folder, and a folder that is some
  // process's current folder cannot be removed.
  SetCurrentDirectoryW(reinterpret_cast<const wchar_t*>(tempW.TextW()));
  RunHiddenBatch(batchW);
}
