// File associations: the extension points at the file type, the file type
// gets its text, icon and verb; every value replaced is kept in the key's
// backup value so that the uninstaller can give the extension back.
#include "engine/install_log.h"
#include "engine/registry.h"
#include "engine/registry_layer.h"
#include "engine/setup_state.h"
#include "engine/variables.h"
#include "platform/guarded_call.h"
#include "platform/shell_notify.h"

namespace {

// An equal value is not backed up, so that installing the same package
// twice keeps the other program's value rather than our own.
bool BackUpAndSet(RegistryKey& key, const String& value, const String& backupName) {
  // A key without text has nothing to back up, and the comparison ignores case. The result is that
  // of the final write alone.
  String current = key.ReadText("");
  if (!current.IsEmpty() && !current.EqualsI(value.Text())) key.WriteText(backupName.Text(), current);
  return key.WriteText("", value);
}

// An index outside the table gives the static empty text, so the returned reference is valid
// either way.
const String& ChosenLanguage(const SetupState& st) {
  static const String none;
  const LanguageTable& t = st.languages;
  return t.current >= 0 && t.current < t.names.Count() ? t.names[t.current] : none;
}

void Associate(SetupState& st, AssociationRecord& a, const String& backupName) {
  if (a.extension.IsEmpty()) return;
  if (!a.language.IsEmpty() && !a.language.Equals(ChosenLanguage(st))) return;
  String extension = a.extension;
  if (extension.At(0) != '.') extension.Prepend(".");
  String fileType = a.fileType;
  // Direct means that the verb joins the type the extension already has. With "!My.Doc" and an
  // extension pointing at Other.Doc, the verb goes under Other.Doc and the extension is left
  // alone. If the extension has no type, the "!" is dropped and My.Doc is set up like a plain
  // type.
  bool direct = fileType.IsEmpty() || fileType.At(0) == '!';

  RegistryKey extensionKey;
  if (extensionKey.Open(kRootClassesRoot, extension.Text(), !fileType.IsEmpty())) {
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
    if (!direct) BackUpAndSet(extensionKey, fileType, backupName);
  } else if (direct) {
    AddFailureFormat("Association failed/key inaccessible:  \"%s\".\r\n\r\n", extension.Text());
    return;
  }

  bool done = false;
  RegistryKey typeKey;
  if (typeKey.Open(kRootClassesRoot, fileType.Text(), true)) {
    // A direct type belongs to another program, so its description is kept.
    if (!direct && !a.description.IsEmpty()) BackUpAndSet(typeKey, a.description, backupName);
    if (!a.defaultIcon.IsEmpty()) {
      RegistryKey icon;
      String path = a.defaultIcon;
      ExpandVariables(path);
      if (icon.OpenSubkey(typeKey, "DefaultIcon", true)) BackUpAndSet(icon, path, backupName);
    }
    RegistryKey shell, verb, command;
    if (shell.OpenSubkey(typeKey, "shell", true)) {
      // The shell key's own text names the default verb, the one a double-click runs.
      if (a.flags & 1) BackUpAndSet(shell, a.verb, backupName);
      if (verb.OpenSubkey(shell, a.verb.Text(), true)) {
        verb.WriteText("", a.verbLabel);
        // Expanded in place, unlike the icon path above, so the record holds the expanded command
        // from here on.
        ExpandVariables(a.command);
        // Success hangs on the command alone; a missing icon or description is not reported.
        if (command.OpenSubkey(verb, "command", true)) done = BackUpAndSet(command, a.command, backupName);
      }
    }
  }
  // Recorded even when `done` is false, since values may have been replaced before the step that
  // failed.
  st.associationRecords.Append(AssociationRecordLine(extension, fileType, a.verb));
  if (!done) AddFailureFormat("Failed to associate file type:  \"%s\".\r\n\r\n", extension.Text());
}

void AssociateAll(void* context) {
  SetupState& st = *static_cast<SetupState*>(context);
  String backupName = AssociationBackupName(st.productName);
  for (int32_t i = 0; i < st.associations.Count(); ++i) Associate(st, st.associations[i], backupName);
  // Once, after the whole list, rather than for each association.
  NotifyAssociationsChanged();
}

}  // namespace

void RegisterFileAssociations(SetupState& st) {
  // A crash in one association also skips those after it and the notification; lines already
  // recorded stay.
  if (!CallGuarded(AssociateAll, &st)) AddFailure("Crashed while installing associations.\r\n");
}
