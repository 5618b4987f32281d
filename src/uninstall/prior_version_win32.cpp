#include "uninstall/prior_version.h"

#include <windows.h>

#include "common/exit_codes.h"
#include "common/package_format.h"
#include "core/disk_file.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/batches.h"
#include "engine/earlier_install.h"
#include "engine/exit.h"
#include "engine/file_rules.h"
#include "engine/installer_pages.h"
#include "engine/message_box.h"
#include "engine/messages.h"
#include "engine/registry_value.h"
#include "engine/setup_state.h"
#include "uninstall/self_removal.h"

namespace {

// The interpreter reads a batch file in the OEM code page.
String OemText(const wchar16* textW) {
  String text;
  FromWide(textW, kToEnd, text, kCodePageOem, true);
  return text;
}

}  // namespace

void RemovePriorVersion(SetupState& state, InstallerPages& pages) {
  if (!MustRemovePriorVersion(state)) return;
  // The user has to decide: no automatic installation goes past this point.
  state.automaticMode = false;
  UninstallEntry entry;
  if (!ReadUninstallEntry(WidePath(state.uninstallKeyName), entry) || entry.uninstallCommandW.IsEmpty()) {
    ShowErrorBox(state, MessageCopy(state, kMsgNoUninstallCommand));
    ExitInstaller(kExitOtherVersion);
  }
  if (pages.MustUninstall(state)) {
    const String tempW = SystemTempDirectoryW();
    const String batchW = JoinPathW(tempW.TextW(), u"utrri.bat");
    const String script = PriorVersionScript(
        OemText(entry.uninstallCommandW.TextW()), OemText(JoinPathW(tempW.TextW(), kSelfRemovalBatchName).TextW()),
        OemText(reinterpret_cast<const wchar16*>(GetCommandLineW())), OemText(batchW.TextW()));
    if (SaveFileW(batchW.TextW(), script.Data(), script.Length()) == kFileOk) RunHiddenBatch(batchW);
  }
  // This run installed nothing: the earlier version is there until its
  // uninstaller has run (and started this installer again).
  ExitInstaller(kExitOtherVersion);
}

// The value that receives the installation folder goes with the product.
// The package names it as "HKLM\key\value"; a registry item of the record
// takes the root prefix ("\HKLM\key\value").
void RecordInstallLocationValue(SetupState& state) {
  if (!IsRegistryValueText(state.installLocationValue)) return;
  String item("\\");
  item.Append(state.installLocationValue);
  RecordForUninstall(state, item, kUninstallRegistry);
}
