// The installation directory on the real machine: the directory checks
// against the running system, and the choice itself: a registry value named
// by the package, the folder of an earlier installation, or the default (or
// /d) through the ChooseDir loop.
#include "engine/install_dir.h"

#include <windows.h>

#include "common/exit_codes.h"
#include "common/package_format.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/earlier_install.h"
#include "engine/file_rules.h"
#include "engine/exit.h"
#include "engine/installer_pages.h"
#include "engine/message_box.h"
#include "engine/messages.h"
#include "engine/registry_value.h"
#include "engine/setup_state.h"
#include "platform/shell_folders.h"
#include "uninstall/prior_version.h"

namespace {

// The pointer belongs to the String, so it is valid only while that String lives and stays
// unchanged.
const wchar_t* AsWin(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }

// Makes the folder with its missing parents, and records each folder it
// made as the installation's own: the uninstallation removes them when
// empty, and deletes the installation folder's tree only when it is among
// them. A folder that was there is the user's.
bool MakeRecordedDirectory(SetupState& state, const String& directoryW) {
  // The uninstaller takes the longest first, and skips what is not there.
  for (String folder = directoryW; !DirectoryExistsW(folder.TextW());) {
    RecordForUninstallW(state, folder.TextW(), kUninstallFolder);
    if (!RemoveLastElementW(folder)) break;
  }
  return MakeDirectoryW(directoryW.TextW());
}

class RealDirectorySystem : public DirectorySystem {
 public:
  explicit RealDirectorySystem(SetupState& state) : state_(state) {}
  bool DriveExists(wchar16 letter) override { return ::DriveExists(char(letter)); }
  bool IsNetworkDrive(wchar16 letter) override {
    const wchar_t root[] = {wchar_t(letter), L':', L'\\', 0};
    return GetDriveTypeW(root) == DRIVE_REMOTE;
  }
  bool VolumeWritable(const String& rootW) override {
    DWORD flags = 0;
    if (!GetVolumeInformationW(AsWin(rootW), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return false;
    return !(flags & FILE_READ_ONLY_VOLUME);
  }
  bool IsRemovableDrive(const String& rootW) override {
    UINT type = GetDriveTypeW(AsWin(rootW));
    return type == DRIVE_REMOVABLE || type == DRIVE_CDROM;
  }
  uint32_t ClusterSize(const String& rootW) override {
    DWORD sectors = 0, bytes = 0, free = 0, total = 0;
    if (!GetDiskFreeSpaceW(AsWin(rootW), &sectors, &bytes, &free, &total)) return 0;
    return sectors * bytes;
  }
  bool FreeSpace(const String& rootW, int64_t& freeBytes) override {
    ULARGE_INTEGER available, total, totalFree;
    if (!GetDiskFreeSpaceExW(AsWin(rootW), &available, &total, &totalFree)) return false;
    freeBytes = int64_t(available.QuadPart);
    return true;
  }
  String ProgramFilesW() override {
    String folder = FolderPathW(FolderKind::kProgramFiles);
    if (state_.Bitness == 1) DropX86EndingW(folder);
    return folder;
  }
  String LongPathW(const String& pathW) override { return ::LongPathW(pathW.TextW()); }
  bool DirectoryExists(const String& pathW) override { return DirectoryExistsW(pathW.TextW()); }
  bool MakeDirectory(const String& pathW, String& errorTextW) override {
    if (MakeRecordedDirectory(state_, pathW)) return true;
    errorTextW = SystemErrorTextW(GetLastError());
    return false;
  }
  bool CanCreateFileIn(const String& pathW) override {
    String file;
    if (!MakeTemporaryFileW(pathW.TextW(), nullptr, file, false)) return false;
    DeleteFileW(AsWin(file));
    return true;
  }
  void ShowError(const String& textW) override { ShowErrorBox(state_, textW); }
  bool AskYesNo(const String& textW, const String& captionW) override { return ::AskYesNo(state_, textW, captionW); }

 private:
  // Held by reference, so the state must outlive this object.
  SetupState& state_;
};

// A fixed English text with UTF-16 values in place of its %s, in order.
String FixedTextW(const char* format, const String& first, const String& second = String()) {
  String formatW;
  WidenLatin1(format, kToEnd, formatW);
  // Two arguments are passed even when the format has a single %s; `second` is then empty and has
  // no place to go.
  const MessageArg args[] = {MessageArg::Text(first), MessageArg::Text(second)};
  return FillMessage(formatW, args, 2);
}

// Every guard compares folders in their canonical form, and `C:\x\..` is
// the drive itself.
void SetInstallDirWide(SetupState& state, const String& directoryW) {
  String formed = CanonicalPathW(directoryW.TextW());
  state.installDirWide = formed.IsEmpty() ? directoryW : formed;
  state.installDir = PathFromWide(state.installDirWide.TextW(), state.installDirWide.LengthW());
}

void DirectoryFromRegistry(SetupState& state) {
  String textW;
  PathToWide(state.defaultInstallDir.Text(), textW);
  RegistryValueName name;
  String directoryW;
  if (ParseRegistryValueText(state.defaultInstallDir, name))
    ReadRegistryText(name.currentUser, name.keyW, name.valueW, directoryW);
  if (directoryW.IsEmpty()) {
    ShowErrorBox(state, FixedTextW("Failed to obtain installation directory from \"%s\"", textW));
    ExitInstaller(kExitFailed);
  }
  if (!DirectoryExistsW(directoryW.TextW())) {
    ShowErrorBox(state, FixedTextW("Installation directory \"%s\" obtained from \"%s\" does not exist.", directoryW, textW));
    ExitInstaller(kExitFailed);
  }
  SetInstallDirWide(state, directoryW);
}

void AskAboutEarlierInstallation(SetupState& state) {
  const int kind = EarlierInstallKind(state.ProductFlags, state.oldVersion, state.DisplayVersion);
  ApplyEarlierInstallKind(state, kind);
  // Declining to install over a newer version leaves the newer one.
  if (!AskYesNo(state, EarlierInstallQuestion(state, kind), MessageCopy(state, kMsgEarlierInstallCaption))) {
    if (state.isDowngrade) {
      ShowCancelledBox(state);
      ExitInstaller(kExitOtherVersion);
    }
    AbortInstallation();
  }
  if (WarnsAboutEarlierVersion(state) &&
      !AskOkCancel(state, MessageCopy(state, kMsgEarlierInstallWarning), MessageCopy(state, kMsgQuestionCaption)))
    ExitInstaller(kExitCancelled);
}

void RunChooseDirLoop(SetupState& state, InstallerPages& pages) {
  String directoryW = state.installDirWide;
  for (;;) {
    const PageAnswer answer = pages.ChooseDir(state, directoryW);
    if (answer == kPageCancel) AbortInstallation();
    String typed = directoryW;
    typed.TrimW();
    if (!typed.IsEmpty()) {
      // A relative text is refused by the checks, as typed.
      if (IsAbsolutePathW(typed.TextW())) {
        SetInstallDirWide(state, typed);
        typed = state.installDirWide;
      }
      if (CheckChosenDirectory(state, typed, SystemDirectorySystem())) return;
    }
    // Without the page nobody can type another folder: asking again would
    // never end.
    if (answer == kPageMissing) AbortInstallation();
  }
}

}  // namespace

DirectorySystem& SystemDirectorySystem() {
  // Built on the first call and bound to gSetup for the rest of the process. Its message boxes and
  // its Program Files folder therefore follow gSetup, whichever state a caller of the checks
  // passes along.
  static RealDirectorySystem system(gSetup);
  return system;
}

bool IsRemovableInstallDrive(const String& pathW) {
  String root = DriveRootW(pathW);
  // A path without a drive root, such as a relative one, answers false without asking Windows.
  return !root.IsEmpty() && SystemDirectorySystem().IsRemovableDrive(root);
}

uint32_t ClusterSizeOf(const String& pathW) {
  String root = DriveRootW(pathW);
  // No root gives 0, the same answer as an unknown cluster size.
  return root.IsEmpty() ? 0 : SystemDirectorySystem().ClusterSize(root);
}

void ChooseInstallationDirectory(SetupState& state, InstallerPages& pages) {
  const uint64_t flags = state.ProductFlags;
  if (IsRegistryValueText(state.defaultInstallDir)) {
    DirectoryFromRegistry(state);
  } else if (HasFlag(flags, kFlagMakeUninstaller) && state.isReinstall) {
    if (HasFlag(flags, kFlagUninstallEarlierFirst)) RemovePriorVersion(state, pages);
    if (!state.automaticMode && !HasFlag(flags, kFlagNoEarlierInstallQuestion)) AskAboutEarlierInstallation(state);
    SetInstallDirWide(state, WidePath(state.existingLocation));
  } else {
    SetInstallDirWide(state, state.installDirOverrideWide.IsEmpty() ? WidePath(state.defaultInstallDir)
                                                                    : state.installDirOverrideWide);
    if (!state.automaticMode && HasFlag(flags, kFlagShowChooseDir)) {
      RunChooseDirLoop(state, pages);
    } else {
      MakeRecordedDirectory(state, state.installDirWide);  // a failure shows when the files are written
    }
  }
  PathToWide(state.installDir.Text(), state.installDirWide);
}
