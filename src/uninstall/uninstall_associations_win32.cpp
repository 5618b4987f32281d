// Giving back the file associations of an installation: every value the
// installation replaced comes back from the key's backup value, and the keys
// the installation made go.
#include <windows.h>

#include "engine/registry_layer.h"
#include "engine/setup_state.h"
#include "uninstall/uninstall_data.h"
#include "uninstall/uninstall_steps.h"

namespace {

// The backup becomes the default value again. False when there was none.
bool RestoreBackup(RegistryKey& key, const String& backupName) {
  String earlier = key.ReadText(backupName.Text());
  if (earlier.IsEmpty()) return false;
  key.WriteText("", earlier);
  key.DeleteValue(backupName.Text());
  return true;
}

// Values do not keep a key: the installation wrote them, and a value of
// another program would have left a backup.
bool HasSubkeys(const RegistryKey& key) {
  DWORD subkeys = 0;
  return !key.IsOpen() || RegQueryInfoKeyW(static_cast<HKEY>(key.Handle()), nullptr, nullptr, nullptr, &subkeys, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
         subkeys != 0;
}

// Restores `name` below `parent`; the subkey goes when it had no backup.
void RestoreOrDelete(RegistryKey& parent, const char* name, const String& backupName) {
  RegistryKey key;
  if (!key.OpenSubkey(parent, name, false)) return;
  bool restored = RestoreBackup(key, backupName);
  key.Close();
  if (!restored) parent.DeleteSubkey(name, false);
}

void Restore(const AssociationEntry& a, const String& backupName) {
  RegistryKey extension;
  bool extensionKept = extension.Open(kRootClassesRoot, a.extension.Text(), false) && RestoreBackup(extension, backupName);
  extension.Close();

  RegistryKey classes, type;
  if (!classes.Open(kRootClassesRoot, "", false) || !type.OpenSubkey(classes, a.fileType.Text(), false)) return;
  RestoreBackup(type, backupName);
  RestoreOrDelete(type, "DefaultIcon", backupName);
  RegistryKey shell;
  if (shell.OpenSubkey(type, "shell", false)) {
    RestoreBackup(shell, backupName);
    RegistryKey verb, command;
    if (verb.OpenSubkey(shell, a.verb.Text(), false)) {
      bool restored = command.OpenSubkey(verb, "command", false) && RestoreBackup(command, backupName);
      command.Close();
      verb.Close();
      if (!restored) shell.DeleteSubkey(a.verb.Text(), false);
    }
    bool empty = !HasSubkeys(shell);
    shell.Close();
    if (empty) type.DeleteSubkey("shell", false);
  }
  bool empty = !HasSubkeys(type);
  type.Close();
  // The extension goes only with the file type it pointed at.
  if (empty && classes.DeleteSubkey(a.fileType.Text(), false) == kRegistryDeleted && !extensionKept)
    classes.DeleteSubkey(a.extension.Text(), false);
}

}  // namespace

void RestoreAssociations(SetupState& st, const Vector<AssociationEntry>& associations) {
  const String backupName = AssociationBackupName(st.productName);
  for (int32_t i = 0; i < associations.Count(); ++i) Restore(associations[i], backupName);
}
