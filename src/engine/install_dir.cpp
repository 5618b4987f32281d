/*
 * Decides whether the chosen folder can take the installation and works out the disk space needed
 * there. CheckChosenDirectory goes from the text of the path to the drive, the space, the user's
 * consent and at last the folder itself, and stops at the first refusal. Questions to the machine
 * and to the user go through DirectorySystem, while flags, file sizes and message texts come from
 * SetupState, where requiredSpace is left for later use. The folder is created only after the
 * questions, so a "no" leaves nothing behind on the disk.
 */
#include "engine/install_dir.h"

#include "common/package_format.h"
#include "core/path.h"
#include "engine/messages.h"
#include "engine/setup_state.h"
#include "package/package_header.h"

namespace {

// Stands in when the cluster size is given as 0.
const uint32_t kDefaultCluster = 4096;

// Drops one trailing backslash unless that leaves a bare drive ("C:").
void DropTrailingBackslashW(String& path) {
  int32_t n = path.LengthW();
  if (n > 3 && path.AtW(n - 1) == u'\\') path.SetLengthW(n - 1);
}

}  // namespace

int64_t RequiredSpace(const SetupState& state, uint32_t clusterSize) {
  const int64_t cluster = clusterSize ? clusterSize : kDefaultCluster;
  int64_t total = state.uninstallerImageSize;
  for (int32_t i = 0; i < state.fileCount; ++i) {
    int64_t size = PackageFileSize(state, i);
    // Each file takes whole clusters: with 4096, a file of 5000 bytes counts as 9095 / 4096 = 2
    // clusters, or 8192 bytes. An empty file adds nothing.
    total += (size + cluster - 1) / cluster * cluster;
  }
  return total + state.extraSpace;
}

// Blanks at the ends, a trailing backslash and upper or lower case make no difference; both sides
// must go through the same steps for that to hold.
bool SameFolder(const String& aW, const String& bW, DirectorySystem& system) {
  String a = aW, b = bW;
  a.TrimW();
  b.TrimW();
  a = system.LongPathW(a);
  b = system.LongPathW(b);
  DropTrailingBackslashW(a);
  DropTrailingBackslashW(b);
  return a.EqualsIW(b.TextW());
}

String DriveRootW(const String& pathW) {
  const wchar16* p = pathW.TextW();
  // "D:\Apps" gives "D:\". A drive without a backslash after the colon has no root here and ends
  // in the empty result.
  if (DriveLetterW(p) && pathW.LengthW() >= 3 && p[2] == u'\\') return String::FromW(p, 3);
  if (pathW.StartsWithW(u"\\\\")) {
    int32_t slashes = 0;
    for (int32_t i = 2; i < pathW.LengthW(); ++i) {
      // The second backslash after the leading pair closes the share name: "\\srv\share\dir" gives
      // "\\srv\share\".
      if (p[i] == u'\\' && ++slashes == 2) return String::FromW(p, i + 1);
    }
    String root = pathW;
    // "\\srv\share" lacks only the closing backslash, which is added. A server without a share,
    // "\\srv", has no root.
    if (slashes == 1) root.AppendCharW(u'\\');
    return slashes == 1 ? root : String();
  }
  return String();
}

bool CheckChosenDirectory(SetupState& state, const String& pathW, DirectorySystem& system) {
  const uint64_t flags = state.ProductFlags;
  const wchar16* path = pathW.TextW();
  const MessageArg pathArg = MessageArg::Text(pathW);

  if (!IsValidPathW(path) || !IsAbsolutePathW(path)) {
    String text = MessageCopy(state, kMsgDirInvalid);
    text.AppendW(u"\r\n\r\n");
    text.AppendW(path, pathW.LengthW());
    system.ShowError(text);
    return false;
  }
  const wchar16 letter = DriveLetterW(path);
  const String root = DriveRootW(pathW);
  // A network path has no drive letter, so messages that want one show a backslash.
  const MessageArg letterArg = MessageArg::Char(letter ? letter : u'\\');
  if (letter && !system.DriveExists(letter)) {
    system.ShowError(MessageWith(state, kMsgDriveMissing, letterArg));
    return false;
  }
  if (HasFlag(flags, kFlagRefuseNetworkDir) && (pathW.StartsWithW(u"\\\\") || (letter && system.IsNetworkDrive(letter)))) {
    system.ShowError(MessageCopy(state, kMsgDirNetwork));
    return false;
  }
  // Three characters hold no more than a drive root such as "C:\".
  if (pathW.LengthW() <= 3) {
    system.ShowError(MessageCopy(state, kMsgDirIsRoot));
    return false;
  }
  const String programFiles = system.ProgramFilesW();
  // Only the Program Files folder itself is refused; folders below it pass.
  if (SameFolder(pathW, programFiles, system)) {
    system.ShowError(MessageWith(state, kMsgDirIsProgramFiles, MessageArg::Text(programFiles)));
    return false;
  }
  if (!system.VolumeWritable(root) || (HasFlag(flags, kFlagRefuseRemovableDir) && system.IsRemovableDrive(root))) {
    system.ShowError(MessageWith(state, kMsgDriveUnusable, letterArg));
    return false;
  }

  // Set before the conditions below, so requiredSpace is filled in even when nobody is asked.
  // Cluster sizes differ between volumes, hence the root of the chosen one.
  state.requiredSpace = RequiredSpace(state, system.ClusterSize(root));
  int64_t freeBytes = 0;
  // Low space is a question, not a refusal. It is not put on reinstallation, in automatic mode,
  // for network paths or when the free space cannot be found out.
  if (!state.isReinstall && !state.automaticMode && letter && system.FreeSpace(root, freeBytes) &&
      freeBytes < state.requiredSpace) {
    String required, available;
    AppendSizeW(required, state.requiredSpace);
    AppendSizeW(available, freeBytes);
    const MessageArg args[] = {MessageArg::Text(required), letterArg, MessageArg::Text(available)};
    if (!system.AskYesNo(MessageWith(state, kMsgDiskSpaceLow, args, 3), MessageCopy(state, kMsgQuestionCaption)))
      return false;
  }

  // Asked once, before anything is created: the answer picks the wording of the question and
  // decides whether the folder must be made.
  const bool exists = system.DirectoryExists(pathW);
  if (HasFlag(flags, kFlagConfirmInstallDir) &&
      !system.AskYesNo(MessageWith(state, exists ? kMsgConfirmExistingDir : kMsgConfirmNewDir, pathArg),
                       MessageCopy(state, kMsgChooseDirSubtitle)))
    return false;

  String errorText;
  if (!exists && !system.MakeDirectory(pathW, errorText)) {
    String text = MessageCopy(state, kMsgDirCreateFailed);
    text.AppendW(u"\r\n");
    text.AppendW(path, pathW.LengthW());
    text.AppendW(u"\r\n\r\n");
    text.AppendW(errorText.TextW(), errorText.LengthW());
    system.ShowError(text);
    return false;
  }
  // Comes last because the trial needs the folder to be there.
  if (!system.CanCreateFileIn(pathW)) {
    system.ShowError(MessageWith(state, kMsgDirNotWritable, pathArg));
    return false;
  }
  return true;
}
