// One record of the archive from its fields to the installed file and its
// traces: log lines, component lists, shortcut, uninstall items.
#include "engine/file_rules.h"

#include "common/package_format.h"
#include "core/path.h"
#include "engine/install_log.h"
#include "engine/messages.h"
#include "engine/setup_state.h"

// The extern declaration in the header gives this external linkage; a namespace-scope const would
// otherwise be local to this source.
const char kFolderIsFileReason[] = "Cannot create directory because there is a file with the same name.";

namespace {

// A record with exactly this name shows the general subtitle instead of its target path.
const char kNoProgressName[] = "b/0@+";

// Each entry ends in a blank so that the next can follow directly: `"Arial" "arial.ttf" `.
void AddFontListEntry(String& list, const String& description, const String& name) {
  list.AppendChar('"');
  list.Append(description);
  list.Append("\" \"");
  list.Append(name);
  list.Append("\" ");
}

// Counted and registered later whether or not the file is written now.
void AddToComponentLists(SetupState& state, const FileRecord& record, const String& target) {
  if (record.kind == kFileComServer) state.comServers.Append(target);
  if (record.kind == kFileTypeLibrary) state.typeLibraries.Append(target);
  if (record.kind != kFileShared && record.kind != kFileSystem && record.kind != kFileComServer &&
      record.kind != kFileTypeLibrary)
    return;
  String entry = target;
  // The mark after the path tells the entries apart. The blank is tested first and wins, so a COM
  // server with the keep flag gets a blank and not '^'. A plain shared file gets no mark.
  if ((record.flags & kFileFlagKeep) || record.kind == kFileSystem) {
    entry.AppendChar(' ');
  } else if (record.kind == kFileComServer) {
    entry.AppendChar('^');
  } else if (record.kind == kFileTypeLibrary) {
    entry.AppendChar('\xA9');
  }
  state.sharedFileList.Append(entry);
}

void AddShortcut(SetupState& state, const FileRecord& record, const String& target) {
  bool desktop = (record.flags & kFileFlagDesktopShortcut) != 0;
  bool startMenu = (record.flags & kFileFlagStartMenuShortcut) != 0;
  bool startup = record.kind == kFileStartup;
  // A startup record gets its shortcut without any flag. The two flags count for ordinary files
  // only, so a font with the desktop flag gets none.
  if (!startup && !(record.kind == kFileOrdinary && (desktop || startMenu))) return;
  ShortcutRecord& s = state.shortcuts.AppendNew();
  s.desktop = desktop;
  s.startMenu = startMenu;
  s.startup = startup;
  s.keep = (record.flags & kFileFlagKeep) != 0;
  s.target = target;
  ToWide(record.description.Text(), record.description.Length(), s.name, kCodePageUtf8);
  s.icon = record.icon;
  s.arguments = record.arguments;
  s.workingDir = record.workingDir;
}

// False when the folder is missing and cannot be made: the record ends in
// the failure summary.
bool PrepareFolder(SetupState& state, const FileRecord& record, const FileTarget& target, FileRulesSystem& system) {
  if (!target.createFolder) return true;
  String folder = DirectoryPart(target.path.Text());
  const bool recorded =
      !(record.flags & kFileFlagKeep) && (RuleOfKind(record.kind).recordForUninstall || record.kind == kFileShared);
  if (state.preparedFolder.IsEmpty() || !folder.Equals(state.preparedFolder)) {
    state.preparedFolder.Clear();
    state.preparedIsInstallDir = IsSameFolder(folder, state.installDir, system);
    if (!state.preparedIsInstallDir) {
      // Only the folders this run makes are the product's to remove: a
      // user's Desktop that receives a file stays the user's.
      state.preparedMade = !system.Exists(folder);
      for (String parent = folder; state.preparedMade && recorded && RemoveLastElement(parent) && !system.Exists(parent);)
        RecordForUninstall(state, parent, kUninstallFolder);
      String reason;
      if (!system.MakeFolder(folder, reason)) {
        AddFailureFormat("%s %s\r\n%s\r\n\r\nNot installed: %s\r\n\r\n", Message(state, kMsgDirCreateFailed).Text(),
                         folder.Text(), reason.Text(), target.path.Text());
        return false;
      }
    }
    state.preparedFolder = folder;
  }
  if (!state.preparedIsInstallDir && state.preparedMade && recorded) RecordForUninstall(state, folder, kUninstallFolder);
  return true;
}

// Runs only for a file that was really written; skipped and failed records leave none of these
// traces.
void AfterWriting(SetupState& state, const FileRecord& record, const FileTarget& target, const String& logLine,
                  const WriteResult& written, FileRulesSystem& system) {
  if (HasFlag(state.ProductFlags, kFlagDetailedLog)) LogTexts(logLine, "\r\n");
  switch (record.kind) {
    case kFileFont:
      RegisterFont(state, record.description, target.name);
      system.AddFont(target.name);
      state.fontInstalled = true;
      break;
    case kFileDriver:
      state.drivers.Append(target.path);
      break;
    case kFileMsiPackage:
      InstallMsiPackage(state, record, target.path);
      break;
    case kFileApplet:
      RegisterControlPanelApplet(state, record, target.path);
      break;
  }
  if (HasFlag(state.ProductFlags, kFlagBindExecutables) && ExtensionPart(target.path.Text()).EqualsI("exe"))
    BindExecutable(state, target.path);
  // A file that is replaced at restart is not in place yet, so it is left out. Lower case gives
  // paths that differ only in case one form.
  if (!written.replacedAtRestart) {
    String lower = target.path;
    lower.MakeLower();
    state.installedPaths.Append(lower);
  }
}

}  // namespace

int InstallFileRecord(SetupState& state, const FileRecord& record) {
  return InstallFileRecord(state, record, SystemFileRules());
}

int InstallFileRecord(SetupState& state, const FileRecord& record, FileRulesSystem& system) {
  FileTarget target;
  if (int code = BuildFileTarget(state, record, system, target)) return code;
  bool keep = (record.flags & kFileFlagKeep) != 0;
  if (record.kind == kFileFont && !keep) AddFontListEntry(state.ProductFonts, record.description, target.name);

  String logLine = NameOfFile(target.name);
  logLine.Append(" >>> ");
  logLine.Append(target.path);
  bool fixed = HasFlag(state.ProductFlags, kFlagFixedProgressText) || record.name.Equals(kNoProgressName);
  system.ShowProgress(state, fixed ? Message(state, kMsgProgressSubtitle) : target.path);

  AddToComponentLists(state, record, target.path);

  FileDecision decision = DecideFile(record, target.path, system);
  if (!decision.log.IsEmpty()) LogText(decision.log);
  if (!decision.write) {
    // A folder of the file's name is not the file the rules meant to keep:
    // recorded as one, it would fail every uninstallation.
    if (decision.recordSkipped && !system.IsFolder(target.path)) RecordForUninstall(state, target.path, kUninstallFile);
    return 0;
  }

  AddShortcut(state, record, target.path);
  if (!PrepareFolder(state, record, target, system)) return 0;
  WriteResult written = system.Write(state, target.path, record, decision.existedBefore);
  // Only a file this run wrote, or one the restart will replace, is the
  // installation's to remove: one it could not write (read-only, in use)
  // is someone else's.
  if ((written.written || written.replacedAtRestart) && RuleOfKind(record.kind).recordForUninstall && !keep)
    RecordForUninstall(state, target.path, kUninstallFile);
  if (written.written) AfterWriting(state, record, target, logLine, written, system);
  return 0;
}
