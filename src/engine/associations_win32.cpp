// File associations: the extension points at the file type, the file type
// gets its text, icon and verb; every value replaced is kept in the key's
// backup value so that the uninstaller can give the extension back, and
// every key made here carries the product's mark so that the uninstaller
// removes those keys and no other program's.
#include "engine/install_log.h"
#include "engine/registry.h"
#include "engine/registry_layer.h"
#include "engine/setup_state.h"
#include "engine/variables.h"
#include "platform/guarded_call.h"
#include "platform/shell_notify.h"

namespace {

struct ValueNames {
  String backup;
  String created;
};

// A key this run created is the product's: it gets the mark.
void MarkWhenCreated(RegistryKey& key, const ValueNames& names) {
  if (key.WasCreated()) key.WriteText(names.created.Text(), String());
}

bool OpenMarked(RegistryKey& key, const RegistryKey& parent, const char* name, const ValueNames& names) {
  if (!key.OpenSubkey(parent, name, true)) return false;
  MarkWhenCreated(key, names);
  return true;
}

// An equal value is not backed up, so that installing the same package
// twice keeps the other program's value rather than our own; a backup that
// is there already holds the value from before the product and stays. In
// another program's key that had no value, an empty backup tells the
// uninstaller to take ours away again.
bool BackUpAndSet(RegistryKey& key, const String& value, const ValueNames& names) {
  String current = key.ReadText("");
  if (!current.EqualsI(value.Text()) && !key.HasValue(names.backup.Text()) &&
      (!current.IsEmpty() || !key.HasValue(names.created.Text())))
    key.WriteText(names.backup.Text(), current);
  return key.WriteText("", value);
}

// An index outside the table gives the static empty text, so the returned reference is valid
// either way.
const String& ChosenLanguage(const SetupState& st) {
  static const String none;
  const LanguageTable& t = st.languages;
  return t.current >= 0 && t.current < t.names.Count() ? t.names[t.current] : none;
}

void Associate(SetupState& st, AssociationRecord& a, const ValueNames& names) {
  if (a.extension.IsEmpty()) return;
  if (!a.language.IsEmpty() && !a.language.Equals(ChosenLanguage(st))) return;
  String extension = a.extension;
  if (extension.At(0) != '.') extension.Prepend(".");
  String fileType = a.fileType;
  bool direct = fileType.IsEmpty() || fileType.At(0) == '!';

  RegistryKey extensionKey;
  if (extensionKey.Open(kRootClassesRoot, extension.Text(), !fileType.IsEmpty())) {
    MarkWhenCreated(extensionKey, names);
    String current = extensionKey.ReadText("");
    if (direct) {
      if (!current.IsEmpty()) {
        fileType = current;
      } else if (!fileType.IsEmpty()) {
        fileType.Erase(0, 1);
        direct = false;
      } else {
        AddFailureFormat("Association failed/no label:  \"%s\".\r\n\r\n", extension.Text());
        return;
      }
    }
    if (!direct) BackUpAndSet(extensionKey, fileType, names);
  } else if (direct) {
    AddFailureFormat("Association failed/key inaccessible:  \"%s\".\r\n\r\n", extension.Text());
    return;
  }

  bool done = false;
  RegistryKey typeKey;
  if (typeKey.Open(kRootClassesRoot, fileType.Text(), true)) {
    MarkWhenCreated(typeKey, names);
    if (!direct && !a.description.IsEmpty()) BackUpAndSet(typeKey, a.description, names);
    if (!a.defaultIcon.IsEmpty()) {
      RegistryKey icon;
      String path = a.defaultIcon;
      ExpandVariables(path);
      if (OpenMarked(icon, typeKey, "DefaultIcon", names)) BackUpAndSet(icon, path, names);
    }
    RegistryKey shell, verb, command;
    if (OpenMarked(shell, typeKey, "shell", names)) {
      if (a.flags & 1) BackUpAndSet(shell, a.verb, names);
      if (OpenMarked(verb, shell, a.verb.Text(), names)) {
        // Another program's verb keeps its label too.
        BackUpAndSet(verb, a.verbLabel, names);
        ExpandVariables(a.command);
        if (OpenMarked(command, verb, "command", names)) done = BackUpAndSet(command, a.command, names);
      }
    }
  }
  st.associationRecords.Append(AssociationRecordLine(extension, fileType, a.verb));
  if (!done) AddFailureFormat("Failed to associate file type:  \"%s\".\r\n\r\n", extension.Text());
}

void AssociateAll(void* context) {
  SetupState& st = *static_cast<SetupState*>(context);
  ValueNames names;
  names.backup = AssociationBackupName(st.productName);
  names.created = AssociationCreatedName(st.productName);
  for (int32_t i = 0; i < st.associations.Count(); ++i) Associate(st, st.associations[i], names);
  NotifyAssociationsChanged();
}

}  // namespace

void RegisterFileAssociations(SetupState& st) {
  // A crash in one association also skips those after it and the notification; lines already
  // recorded stay.
  if (!CallGuarded(AssociateAll, &st)) AddFailure("Crashed while installing associations.\r\n");
}
