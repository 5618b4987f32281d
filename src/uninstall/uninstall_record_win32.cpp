// The uninstall record of an installation: the uninstaller executable, the
// product's entry under the system's Uninstall key, Reboot.dat and
// Uninstall.DAT.
#include "uninstall/uninstall_record.h"

#include <windows.h>

#include "common/message_numbers.h"
#include "common/package_format.h"
#include "core/date_time.h"
#include "core/disk_file.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/file_rules.h"
#include "engine/install_log.h"
#include "engine/messages.h"
#include "engine/reboot_ops.h"
#include "engine/registry_lines.h"
#include "engine/registry_value.h"
#include "engine/setup_state.h"
#include "engine/variables.h"
#include "engine/write_installed_file.h"
#include "uninstall/uninstall_data.h"
#include "uninstall/uninstall_data_rights.h"
#include "uninstall/uninstall_key.h"

namespace {

const char kUninstallDataName[] = "Uninstall.DAT";
const char kUninstallIconName[] = "uninstall.ico";
const char kProductIconName[] = "product.ico";
const char kRebootDatName[] = "reboot.dat";

const wchar_t* AsWin(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }

String UninstallerPath(const SetupState& st) { return JoinPath(st.uninstallDataDir.Text(), st.uninstallerName.Text()); }

// A file of the package's own bytes in the uninstall data folder, recorded
// for the uninstallation. False when it could not be written.
bool WriteDataFile(SetupState& st, const char* name, const String& bytes, String& path) {
  path = JoinPath(st.uninstallDataDir.Text(), name);
  if (!WriteWholeFile(path.Text(), bytes.Data(), bytes.Length())) {
    AddFailureFormat("Failed to write \"%s\": %s\r\n\r\n", path.Text(), SystemErrorText(GetLastError()).Text());
    return false;
  }
  RecordForUninstall(st, path, kUninstallFile);
  return true;
}

// The separate uninstaller image is written as a file that existed before,
// so that one in use is replaced at restart; without one, the running
// installer is copied. True when the uninstaller is there whole, or will be
// after the restart. It is no item of the record: a running uninstaller
// cannot delete itself, and its self-removal takes it.
bool PutUninstaller(SetupState& st) {
  String path = UninstallerPath(st);
  bool placed = false;
  if (HasFlag(st.ProductFlags2, kFlags2MakeUninstallerImage) && !st.uninstallerImage.IsEmpty()) {
    String failures;
    WriteResult written =
        WriteInstalledFile(st, path.Text(), reinterpret_cast<const uint8_t*>(st.uninstallerImage.Data()),
                           st.uninstallerImage.Length(), st.uninstallerFileDate, failures, kKeepAttributes, true);
    AddFailure(failures);
    placed = written.written || written.replacedAtRestart;
  } else {
    wchar_t self[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    String selfPath = PathFromWide(reinterpret_cast<const wchar16*>(self));
    placed = WriteWholeFile(path.Text(), nullptr, 0, selfPath.Text());
    if (!placed) {
      String report;
      placed = ReplaceAtRestartWithCopy(path.Text(), selfPath.Text(), report);
      if (placed) {
        LogText(report);
      } else {
        AddFailure(report);
      }
    }
  }
  return placed;
}

}  // namespace

void WriteUninstallerAndEntry(SetupState& st) {
  const bool uninstaller = PutUninstaller(st);
  String iconPath, productIconPath;
  if (!st.uninstallerIcon.IsEmpty()) WriteDataFile(st, kUninstallIconName, st.uninstallerIcon, iconPath);
  bool productIcon = !st.productIcon.IsEmpty() && WriteDataFile(st, kProductIconName, st.productIcon, productIconPath);

  Vector<UninstallKeyValue> values = UninstallKeyValuesOf(st, UninstallerPath(st), productIcon ? productIconPath : String(),
                                                   DateTime::Now());
  String errorText;
  // An entry without its uninstaller would offer a removal that cannot run.
  if (!uninstaller) {
    AddFailure("The uninstaller could not be written: the product was not registered for uninstallation.\r\n\r\n");
  } else if (!WriteUninstallKey(st.uninstallKeyName, values, errorText)) {
    if (!errorText.IsEmpty()) {
      AddFailure("System error: ");
      AddFailure(errorText);
      AddFailure("\r\n\r\n");
    }
    AddFailure("Unable to save the uninstall information to the registry.  Uninstall will not work properly.\r\n\r\n");
  }

  // The registry value that receives the installation folder, when the
  // package names one.
  RegistryValueName target;
  if (ParseRegistryValueText(st.installLocationValue, target)) {
    HKEY key = nullptr;
    HKEY root = target.currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    LONG rc = RegCreateKeyExW(root, AsWin(target.keyW), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (rc == ERROR_SUCCESS) {
      rc = RegSetValueExW(key, AsWin(target.valueW), 0, REG_SZ, reinterpret_cast<const BYTE*>(st.installDirWide.TextW()),
                          DWORD(st.installDirWide.Length() + 2));
      RegCloseKey(key);
    }
    if (rc != ERROR_SUCCESS) {
      AddFailureFormat("Failed to save data in registry key \"%s\": %s\r\n", st.installLocationValue.Text(),
                       SystemErrorText(DWORD(rc)).Text());
    }
  }
}

void WriteRebootDat(SetupState& st) {
  // The file exists exactly until the computer restarts.
  String path = JoinPath(st.installDir.Text(), kRebootDatName);
  if (SaveFile(path.Text(), "", 0) == kFileOk) DeleteAtRestart(path.Text());
}

// A reinstallation makes none of the folders the earlier installation made:
// they are still the product's, and the earlier record passes them on. Not
// the installation folder: a record of an older engine names it whether or
// not the installation made it, and only a folder made is deleted as a tree.
static void CarryOverEarlierFolders(SetupState& st, const String& recordPath) {
  String bytes;
  if (LoadFile(recordPath.Text(), bytes) != kFileOk) return;
  const Vector<String> folders = RecordedFolders(bytes.Data(), bytes.Length());
  const String installDir = CanonicalPath(st.installDir.Text());
  for (int32_t i = 0; i < folders.Count(); ++i) {
    const String folder = CanonicalPath(folders[i].Text());
    if (!folder.IsEmpty() && !folder.EqualsI(installDir.Text()) && DirectoryExists(folder.Text()))
      RecordForUninstall(st, folders[i], kUninstallFolder);
  }
}

void WriteUninstallData(SetupState& st) {
  if (!HasFlag(st.ProductFlags, kFlagMakeUninstaller)) return;
  String path = JoinPath(st.uninstallDataDir.Text(), kUninstallDataName);
  if (!st.uninstallMode) CarryOverEarlierFolders(st, path);
  UninstallData data;
  // The state's lists are lent to the text and taken back: no copies.
  data.items = static_cast<Vector<SetupState::UninstallItem>&&>(st.uninstallItems);
  for (int i = 0; i < kUninstallMessageCount; ++i) data.messages[i] = Message(st, kUninstallMessageNumbers[i]);
  data.progressTitle = st.headerTitle;
  data.autoClose = static_cast<Vector<ProgramToClose>&&>(st.programsToClose);
  // The associations made, one record line each.
  for (int32_t at = 0; at < st.associationRecords.Length();) {
    int32_t end = st.associationRecords.Find("\r\n", at);
    if (end < 0) end = st.associationRecords.Length();
    AssociationEntry entry;
    if (ParseAssociationLine(String(st.associationRecords.Data() + at, end - at), entry)) data.associations.Append(entry);
    at = end + 2;
  }
  for (int32_t i = 0; i < st.drivers.Count(); ++i) data.drivers.Append(st.drivers[i]);
  data.firewall = static_cast<Vector<String>&&>(st.firewallRecords);
  data.msi = static_cast<Vector<String>&&>(st.msiRecords);
  data.registry = static_cast<Vector<String>&&>(st.registryRecords);
  // The installation keeps the package's registry lines, one per line, for
  // the uninstaller to undo; the uninstaller writes back what it read.
  if (!st.uninstallMode) {
    st.registry2Records.SetCount(0);
    RegistryLine line;
    for (int32_t at = 0; NextRegistryLine(st.registryLines, at, line);) st.registry2Records.Append(line.text);
  }
  data.registry2 = static_cast<Vector<String>&&>(st.registry2Records);
  data.conditionalDeletes = static_cast<Vector<DeletionRecord>&&>(st.deletions);
  String text = UninstallDataText(data);
  st.uninstallItems = static_cast<Vector<SetupState::UninstallItem>&&>(data.items);
  st.programsToClose = static_cast<Vector<ProgramToClose>&&>(data.autoClose);
  st.deletions = static_cast<Vector<DeletionRecord>&&>(data.conditionalDeletes);
  st.firewallRecords = static_cast<Vector<String>&&>(data.firewall);
  st.msiRecords = static_cast<Vector<String>&&>(data.msi);
  st.registryRecords = static_cast<Vector<String>&&>(data.registry);
  st.registry2Records = static_cast<Vector<String>&&>(data.registry2);
  // Written whole or not at all: a cut-short list would leave the uninstaller
  // with neither the old record nor the new one.
  if (!WriteWholeFile(path.Text(), text.Data(), text.Length())) {
    String line = Message(st, kMsgWriteFailed);
    line.AppendChar(' ');
    line.Append(path);
    line.Append("\r\n");
    line.Append(SystemErrorText(GetLastError()));
    line.Append("\r\n\r\n");
    AddFailure(line);
  }
  ProtectUninstallData(st);
}
