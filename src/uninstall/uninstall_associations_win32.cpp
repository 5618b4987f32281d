// Giving back the file associations of an installation: every value the
// installation replaced comes back from the key's backup value, and the keys
// the installation made (those that carry the product's mark) go. A key
// without the mark is another program's, or was made by an installation that
// did not mark its keys: it stays, whatever it holds.
#include <windows.h>

#include "engine/registry_layer.h"
#include "engine/setup_state.h"
#include "uninstall/uninstall_data.h"
#include "uninstall/uninstall_steps.h"

namespace {

struct ValueNames {
  String backup;
  String created;
};

// The backup becomes the default value again; an empty backup says that
// the key had none.
void RestoreBackup(RegistryKey& key, const String& backupName) {
  if (!key.HasValue(backupName.Text())) return;
  String earlier = key.ReadText(backupName.Text());
  if (earlier.IsEmpty())
    key.DeleteValue("");
  else
    key.WriteText("", earlier);
  key.DeleteValue(backupName.Text());
}

// The product made the key, and nothing but its default value and the mark
// is left in it: what another program put there since keeps the key.
bool OursAndLeftEmpty(RegistryKey& key, const String& createdName) {
  DWORD subkeys = 0, values = 0;
  return key.HasValue(createdName.Text()) &&
         RegQueryInfoKeyA(static_cast<HKEY>(key.Handle()), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                          nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         !subkeys && values == 1u + key.HasValue("");
}

// Gives back `path[0]` below `parent` and, below it, the rest of `path`,
// deepest first; each key goes when it is the product's and left empty. A
// key on two paths (the file type) is given back on the first and goes, if
// it is to go, after the second.
void RestoreChain(RegistryKey& parent, const char* const* path, int count, const ValueNames& names) {
  RegistryKey key;
  if (!count || !key.OpenSubkey(parent, path[0], false)) return;
  RestoreBackup(key, names.backup);
  RestoreChain(key, path + 1, count - 1, names);
  const bool remove = OursAndLeftEmpty(key, names.created);
  key.Close();
  if (remove) parent.DeleteSubkey(path[0], false);
}

void Restore(const AssociationEntry& a, const ValueNames& names) {
  RegistryKey classes;
  if (!classes.Open(kRootClassesRoot, "", false)) return;
  const char* const icon[] = {a.fileType.Text(), "DefaultIcon"};
  const char* const verb[] = {a.fileType.Text(), "shell", a.verb.Text(), "command"};
  const char* const extension[] = {a.extension.Text()};
  RestoreChain(classes, icon, 2, names);
  RestoreChain(classes, verb, 4, names);
  RestoreChain(classes, extension, 1, names);
}

}  // namespace

void RestoreAssociations(SetupState& st, const Vector<AssociationEntry>& associations) {
  ValueNames names;
  names.backup = AssociationBackupName(st.productName);
  names.created = AssociationCreatedName(st.productName);
  for (int32_t i = 0; i < associations.Count(); ++i) Restore(associations[i], names);
}
