#include <windows.h>

#include "common/package_names.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/file_rules.h"
#include "engine/setup_state.h"
#include "platform/shell_folders.h"
#include "uninstall/uninstall_folders.h"

namespace {

const int kFolderLevels = 50;
const int kStartMenuLevels = 20;

int LongerFirst(const String& a, const String& b) { return b.Length() - a.Length(); }

// Deletes what is below `folderW`, then the folder; what will not go stays.
// A junction or symbolic link is removed as a link: the walk never follows
// it out of the tree.
void DeleteTree(const String& folderW);

int DeleteEntry(void* context, const FileInfo& info) {
  const String& folderW = *static_cast<const String*>(context);
  String pathW = JoinPathW(folderW.TextW(), info.name.TextW());
  const wchar_t* path = reinterpret_cast<const wchar_t*>(pathW.TextW());
  if (!(info.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFilePathW(pathW.TextW());  // a read-only file too
  } else if (info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    RemoveDirectoryW(path);
  } else {
    DeleteTree(pathW);
  }
  return kListContinue;
}

void DeleteTree(const String& folderW) {
  String pattern = JoinPathW(folderW.TextW(), u"*");
  ListDirectoryW(pattern.TextW(), DeleteEntry, const_cast<String*>(&folderW));
  ChangeFileAttributesW(folderW.TextW(), 0, FILE_ATTRIBUTE_READONLY);
  RemoveDirectoryW(reinterpret_cast<const wchar_t*>(folderW.TextW()));
}

}  // namespace

void RemoveRecordedFolders(SetupState& st, Vector<String>& folders) {
  folders.Sort(LongerFirst);
  for (int32_t i = 0; i < folders.Count(); ++i) {
    String folder = folders[i];
    for (int level = 0; level < kFolderLevels; ++level) {
      if (IsSameFolder(folder, st.installDir, SystemFileRules()) || !RemoveDirectoryPath(folder.Text())) break;
      if (!RemoveLastElement(folder)) break;
    }
  }
}

void RemoveStartMenuFolder(SetupState& st, const String& name) {
  // The group comes from the uninstall key: one that leaves the Programs
  // folder was never the installation's.
  if (CheckPackageName(name.Text(), name.Length(), NameUse::kFolder) != NameProblem::kNone) return;
  const String base = FolderPath(st.ShortcutMode == 1 ? FolderKind::kCommonPrograms : FolderKind::kPrograms);
  String folder = JoinPath(base.Text(), name.Text());
  // The programs folder itself belongs to Windows, even when it is empty.
  for (int level = 0; level < kStartMenuLevels && folder.Length() > base.Length(); ++level) {
    if (!RemoveDirectoryPath(folder.Text()) || !RemoveLastElement(folder)) break;
  }
}

void DeleteInstallTree(SetupState& st) {
  static const FolderKind kGuarded[] = {FolderKind::kProfile,      FolderKind::kPersonal,      FolderKind::kCommonDocuments,
                                        FolderKind::kDesktop,      FolderKind::kCommonDesktop, FolderKind::kAppData,
                                        FolderKind::kCommonAppData, FolderKind::kProgramFiles, FolderKind::kCommonFiles,
                                        FolderKind::kSystem};
  Vector<String> guarded;
  for (FolderKind kind : kGuarded) {
    String folder = LongPathW(FolderPathW(kind).TextW());
    guarded.Append(folder);
    // The 64-bit views that a 32-bit engine does not see by name.
    String wide = folder;
    DropX86EndingW(wide);
    DropFirstX86W(wide);
    guarded.Append(wide);
  }
  guarded.Append(LongPathW(WindowsDirectoryW().TextW()));
  // Every user's profile lies below the parent of this user's.
  String profiles = guarded[0];
  if (RemoveLastElementW(profiles)) guarded.Append(profiles);
  String folder = LongPathW(st.installDirWide.TextW());
  if (RefusesTreeDeletion(folder, guarded)) return;
  DeleteTree(folder);
}
