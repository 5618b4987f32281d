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
  if (!key.HasValue(createdName.Text())) return false;
  HKEY h = static_cast<HKEY>(key.Handle());
  DWORD subkeys = 0, values = 0, longest = 0;
  if (RegQueryInfoKeyA(h, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, &longest, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS ||
      subkeys)
    return false;
  String name;
  name.SetLength(int32_t(longest) + 1);
  for (DWORD i = 0; i < values; ++i) {
    DWORD length = longest + 1;
    if (RegEnumValueA(h, i, name.Data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
    if (length && !String(name.Data(), int32_t(length)).EqualsI(createdName.Text())) return false;
  }
  return true;
}

// Gives back `path[0]` below `parent` and, below it, the rest of `path`,
// deepest first; each key goes when it is the product's and left empty.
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
  RegistryKey classes, type;
  if (!classes.Open(kRootClassesRoot, "", false)) return;
  if (type.OpenSubkey(classes, a.fileType.Text(), false)) {
    RestoreBackup(type, names.backup);
    const char* const icon[] = {"DefaultIcon"};
    RestoreChain(type, icon, 1, names);
    const char* const verb[] = {"shell", a.verb.Text(), "command"};
    RestoreChain(type, verb, 3, names);
    const bool remove = OursAndLeftEmpty(type, names.created);
    type.Close();
    if (remove) classes.DeleteSubkey(a.fileType.Text(), false);
  }
  const char* const extension[] = {a.extension.Text()};
  RestoreChain(classes, extension, 1, names);
}

}  // namespace

void RestoreAssociations(SetupState& st, const Vector<AssociationEntry>& associations) {
  ValueNames names;
  names.backup = AssociationBackupName(st.productName);
  names.created = AssociationCreatedName(st.productName);
  for (int32_t i = 0; i < associations.Count(); ++i) Restore(associations[i], names);
}
