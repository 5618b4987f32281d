#include <windows.h>

#include "common/package_names.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/file_rules.h"
#include "engine/setup_state.h"
#include "platform/shell_folders.h"
#include "uninstall/uninstall_folders.h"

namespace {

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

bool RemoveRecordedFolders(SetupState& st, Vector<String>& folders, const Vector<String>& guardedW) {
  folders.Sort(LongerFirst);
  // The uninstallation holds the installation folder in canonical form.
  const String& installDirW = st.installDirWide;
  st.highestMadeFolderW.Clear();
  bool madeInstallDir = false;
  for (int32_t i = 0; i < folders.Count(); ++i) {
    const String folderW = CanonicalPathW(WidePath(folders[i]).TextW());
    if (folderW.EqualsIW(installDirW.TextW())) {
      // Removed by the tree deletion or the self-removal; the item says the
      // installation made it.
      madeInstallDir = true;
    } else if (RefusesTreeDeletion(folderW, guardedW)) {
      continue;
    } else if (installDirW.FindW(folderW.TextW(), 0, kFindIgnoreCase) == 0 &&
               installDirW.AtW(folderW.LengthW()) == u'\\') {
      st.highestMadeFolderW = folderW;  // longest first: the last is the highest
    } else {
      RemoveDirectoryPathW(folderW.TextW());
    }
    if (DirectoryExistsW(folderW.TextW())) RecordForUninstallW(st, folderW.TextW(), kUninstallFolder);
  }
  return madeInstallDir;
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

void DeleteInstallTree(SetupState& st, const Vector<String>& guardedW) {
  if (RefusesTreeDeletion(st.installDirWide, guardedW)) return;
  DeleteTree(st.installDirWide);
}

void SelfRemovalFolders(const SetupState& st, String& topW, String& belowW) {
  const String& highest = st.highestMadeFolderW;
  topW = highest.IsEmpty() ? st.installDirWide : highest;
  belowW = WidePath(st.UninstallSubdir);
  if (highest.IsEmpty()) return;
  // The installation folder's path below the highest, then the subfolder.
  String below = String::FromW(st.installDirWide.TextW() + highest.LengthW() + 1);
  belowW = JoinPathW(below.TextW(), belowW.TextW());
}
