// The product's shortcuts: each request of the list in its places (desktop
// or the product's desktop folder, start menu, startup, an extra folder),
// the uninstaller's shortcuts and the root shortcut of a USB stick. Every
// link is logged and, unless it stays, recorded for the uninstaller; one that
// cannot be made is a failure entry and the next goes on.
#include "engine/shortcuts.h"

#include <windows.h>
#include <winioctl.h>

#include "common/package_format.h"
#include "core/disk_file.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/file_rules.h"
#include "engine/install_dir.h"
#include "engine/install_log.h"
#include "engine/installation_sequence.h"
#include "engine/messages.h"
#include "engine/setup_state.h"
#include "engine/shortcut_rules.h"
#include "engine/variables.h"
#include "platform/guarded_call.h"
#include "platform/os_version.h"
#include "platform/relative_path.h"
#include "platform/shell_folders.h"
#include "platform/shell_notify.h"

namespace {

const wchar_t* Win(const String& text) { return reinterpret_cast<const wchar_t*>(text.TextW()); }

String Narrow(const String& pathW) { return PathFromWide(pathW.TextW()); }

// One request, ready for the link writer.
struct Shortcut {
  LinkTexts texts;
  String nameW;
  String display;  // the name in the system code page, for the log
  uint32_t flags = 0;
  bool keep = false;
  bool inSubfolder = false;  // the name holds a folder part
};

class ShortcutStep {
 public:
  explicit ShortcutStep(SetupState& st)
      : st_(st), allUsers_(st.ShortcutMode == 1), detailed_(HasFlag(st.ProductFlags, kFlagDetailedLog)) {}

  void Run();

 private:
  void AddUninstallerRequests();
  void Prepare(const ShortcutRecord& record, Shortcut& s);
  void Make(const ShortcutRecord& record, const Shortcut& s);
  void Desktop(const Shortcut& s);
  void PrepareDesktopFolder();
  bool StartMenu(const String& nameW, const LinkTexts& texts, String& firstW, String& secondW);
  void UninstallerShortcuts(bool suppressed);
  void RootShortcut();

  void Log(const char* format, const String& display, const String& linkW) {
    if (detailed_) LogFormat(format, display.Text(), Narrow(linkW).Text());
  }
  void Record(const String& linkW, bool folderToo) {
    RecordForUninstallW(st_, linkW.TextW(), kUninstallFile);
    if (folderToo) RecordForUninstallW(st_, DirectoryPartW(linkW.TextW()).TextW(), kUninstallFolder);
  }
  // Message 31, the link and the system's reason.
  void Failure(const String& linkW) {
    const uint32_t code = GetLastError();
    AddFailureFormat("%s %s\r\n%s\r\n\r\n", Message(st_, kMsgWriteFailed).Text(), Narrow(linkW).Text(),
                     SystemErrorText(code).Text());
  }
  void Progress(const String& pathW) { SetProgressText(st_, Narrow(pathW)); }
  String Folder(FolderKind personal, FolderKind common) const { return FolderPathW(allUsers_ ? common : personal); }

  SetupState& st_;
  const bool allUsers_;
  const bool detailed_;
  String desktopFolderNameW;
  String desktopFolderW;  // once prepared
  LinkTexts uninstaller_;  // the uninstaller's shortcuts, whatever their place
};

void ShortcutStep::AddUninstallerRequests() {
  if (!HasFlag(st_.ProductFlags, kFlagMakeUninstaller)) return;
  String target = JoinPath(st_.uninstallDataDir.Text(), st_.uninstallerName.Text());
  String arguments("/u:\"");
  arguments.Append(st_.uninstallKeyName);
  arguments.AppendChar('"');
  String icon;
  if (!st_.uninstallerIcon.IsEmpty()) icon = JoinPath(st_.uninstallDataDir.Text(), "uninstall.ico");
  PathToWide(target.Text(), uninstaller_.targetW);
  PathToWide(arguments.Text(), uninstaller_.argumentsW);
  PathToWide(icon.Text(), uninstaller_.iconW);
  if (HasFlag(st_.ProductFlags, kFlagUninstallerOnDesktop)) {
    ShortcutRecord& r = st_.shortcuts.AppendNew();
    r.desktop = true;
    r.target = target;
    r.arguments = arguments;
    r.name = MessageCopy(st_, kMsgUninstallerShortcut);
    r.icon = icon;
  }
  if (HasFlag(st_.ProductFlags, kFlagLogShortcut)) {
    ShortcutRecord& r = st_.shortcuts.AppendNew();
    r.startMenu = true;
    r.target = JoinPath(st_.uninstallDataDir.Text(), kInstallLogName);
    r.name = MessageCopy(st_, kMsgLogShortcut);
  }
}

void ShortcutStep::Prepare(const ShortcutRecord& record, Shortcut& s) {
  String arguments = record.arguments;
  String workingDir = record.workingDir;
  String target = record.target;
  String icon = record.icon;
  ExpandVariables(arguments);
  ExpandVariables(workingDir);
  TrimAndUnquote(workingDir);
  if (workingDir.IsEmpty() || !DirectoryExists(workingDir.Text())) workingDir = st_.installDir;
  TakeTargetFromArguments(arguments, target);
  if (record.expandTarget) ExpandVariables(target);
  if (!target.Contains(':')) ResolveRelativePath(target, st_.installDir, false);
  ResolveRelativePath(icon, st_.uninstallDataDir, false);
  PathToWide(target.Text(), s.texts.targetW);
  PathToWide(workingDir.Text(), s.texts.workingDirW);
  PathToWide(icon.Text(), s.texts.iconW);
  // The variables may have given the arguments the UTF-8 mark: honour it.
  PathToWide(arguments.Text(), s.texts.argumentsW);
  s.nameW = record.name;
  if (s.nameW.IsEmpty()) s.nameW = DefaultShortcutNameW(MessageCopy(st_, kMsgShortcutName), s.texts.targetW);
  FromWide(s.nameW.TextW(), s.nameW.LengthW(), s.display, kCodePageAnsi, true);
  s.inSubfolder = s.display.Contains('\\');
  s.keep = record.keep;
  s.flags = allUsers_ ? uint32_t(kLinkAllUsers) : 0;
  if (record.windowState == 1) s.flags |= kLinkMinimized;
  if (record.windowState == 2) s.flags |= kLinkMaximized;
}

void ShortcutStep::PrepareDesktopFolder() {
  desktopFolderW = JoinFolderW(Folder(FolderKind::kDesktop, FolderKind::kCommonDesktop), desktopFolderNameW.TextW());
  if (!MakeDirectoryW(desktopFolderW.TextW()))
    AddFailureFormat("Failed to create directory %s: %s\r\n\r\n", Narrow(desktopFolderW).Text(),
                     SystemErrorText(GetLastError()).Text());
  const String iniW = JoinFolderW(desktopFolderW, u"Desktop.ini");
  RecordForUninstallW(st_, iniW.TextW(), kUninstallFile);
  RecordForUninstallW(st_, desktopFolderW.TextW(), kUninstallFolder);
  const String& icon = st_.desktopFolderIcon;
  if (icon.IsEmpty()) return;
  const String iconW = JoinFolderW(st_.uninstallDataDirWide, u"Desktop Icon.ico");
  if (SaveFileW(iconW.TextW(), icon.Data(), icon.Length()) != kFileOk) {
    AddFailureFormat("Failed to create Desktop shortcut folder icon \"%s\"\r\n", Narrow(iconW).Text());
    return;
  }
  WritePrivateProfileStringW(L".ShellClassInfo", L"IconFile", Win(iconW), Win(iniW));
  WritePrivateProfileStringW(L".ShellClassInfo", L"IconIndex", L"0", Win(iniW));
  RecordForUninstallW(st_, iconW.TextW(), kUninstallFile);
  // The shell reads Desktop.ini only in a system folder.
  ChangeFileAttributesW(desktopFolderW.TextW(), FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_SYSTEM);
  ChangeFileAttributesW(iniW.TextW(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

void ShortcutStep::Desktop(const Shortcut& s) {
  String linkW;
  bool made = false;
  if (!desktopFolderNameW.IsEmpty()) {
    if (desktopFolderW.IsEmpty()) PrepareDesktopFolder();
    linkW = JoinFolderW(desktopFolderW, s.nameW.TextW());
    String shownW = linkW;
    shownW.AppendW(u".lnk");
    Progress(shownW);
    made = WriteShellLink(linkW, s.texts, s.flags);
    Log("Desktop Folder Shortcut(%s) >>> %s\r\n", s.display, linkW);
  } else {
    linkW = JoinFolderW(Folder(FolderKind::kDesktop, FolderKind::kCommonDesktop), s.nameW.TextW());
    Progress(linkW);
    if (s.nameW.IsEmpty())
      SetLastError(ERROR_INVALID_PARAMETER);
    else
      made = WriteShellLink(linkW, s.texts, s.flags & kLinkAllUsers);
    Log("Desktop Shortcut(%s) >>> %s\r\n", s.display, linkW);
  }
  if (!made)
    Failure(linkW);
  else if (!s.keep)
    Record(linkW, s.inSubfolder);
}

// Both paths: on Windows 95 and 98 an all-users link is made again in the
// user's own Programs folder.
bool ShortcutStep::StartMenu(const String& nameW, const LinkTexts& texts, String& firstW, String& secondW) {
  firstW = JoinFolderW(Folder(FolderKind::kPrograms, FolderKind::kCommonPrograms), nameW.TextW());
  Progress(firstW);
  secondW.Clear();
  if (allUsers_ && OsIs95Or98(CurrentOs())) {
    secondW = JoinFolderW(FolderPathW(FolderKind::kPrograms), nameW.TextW());
    if (secondW.EqualsIW(firstW.TextW()) || !WriteShellLink(secondW, texts, kLinkAllUsers)) secondW.Clear();
  }
  return WriteShellLink(firstW, texts, allUsers_ ? uint32_t(kLinkAllUsers) : 0);
}

void ShortcutStep::Make(const ShortcutRecord& record, const Shortcut& s) {
  if (record.desktop) Desktop(s);
  if (record.startMenu) {
    String firstW, secondW;
    const bool made = StartMenu(JoinFolderW(st_.ProductStartMenuWide, s.nameW.TextW()), s.texts, firstW, secondW);
    Log("Start Menu Shortcut(%s) >>> %s\r\n", s.display, firstW);
    if (!made) {
      Failure(firstW);
    } else if (!s.keep) {
      Record(firstW, s.inSubfolder);
      if (!secondW.IsEmpty()) Record(secondW, s.inSubfolder);
    }
  }
  if (record.startup) {
    String linkW = JoinFolderW(Folder(FolderKind::kStartup, FolderKind::kCommonStartup), s.nameW.TextW());
    Progress(linkW);
    const bool made = WriteShellLink(linkW, s.texts, s.flags);
    Log("Startup Shortcut(%s) >>> %s\r\n", s.display, linkW);
    if (!made)
      Failure(linkW);
    else if (!s.keep)
      Record(linkW, false);
  }
}

void ShortcutStep::UninstallerShortcuts(bool suppressed) {
  if (!HasFlag(st_.ProductFlags, kFlagMakeUninstaller)) return;
  const String nameW = MessageCopy(st_, kMsgUninstallerShortcut);
  for (int place = 0; place < 2; ++place) {
    String linkW, secondW;
    bool made;
    if (place == 0) {
      if (suppressed || !HasFlag(st_.ProductFlags, kFlagUninstallerInStartMenu)) continue;
      made = StartMenu(JoinFolderW(st_.ProductStartMenuWide, nameW.TextW()), uninstaller_, linkW, secondW);
    } else {
      if (!HasFlag(st_.ProductFlags, kFlagUninstallerInDataFolder)) continue;
      linkW = JoinFolderW(st_.uninstallDataDirWide, nameW.TextW());
      made = WriteShellLink(linkW, uninstaller_, 0);
    }
    if (!made) {
      Failure(linkW);
      continue;
    }
    if (detailed_) LogTexts(st_.shortcuts.IsEmpty() ? "\r\n" : "", "Uninstaller Shortcut >>> ", Narrow(linkW), "\r\n");
    Record(linkW, false);
    if (!secondW.IsEmpty()) Record(secondW, false);
  }
}

// A removable disk on the USB bus; a device that cannot be asked counts when
// its letter is not that of a floppy drive.
bool IsUsbStick(wchar16 letter) {
  wchar16 root[] = {letter, u':', u'\\', 0};
  if (GetDriveTypeW(reinterpret_cast<const wchar_t*>(root)) != DRIVE_REMOVABLE) return false;
  wchar16 device[] = {u'\\', u'\\', u'.', u'\\', letter, u':', 0};
  HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(device), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return letter >= u'D' && letter <= u'Z';
  STORAGE_PROPERTY_QUERY query = {StorageDeviceProperty, PropertyStandardQuery, {0}};
  STORAGE_DEVICE_DESCRIPTOR descriptor = {};
  DWORD size = 0;
  const bool usb = DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &descriptor,
                                   sizeof descriptor, &size, nullptr) &&
                   descriptor.BusType == BusTypeUsb;
  CloseHandle(h);
  return usb;
}

struct GuardedLink {
  String* linkW;
  const LinkTexts* texts;
  bool made;
};

void WriteGuarded(void* context) {
  GuardedLink& g = *static_cast<GuardedLink*>(context);
  g.made = WriteShellLink(*g.linkW, *g.texts, 0);
}

void ShortcutStep::RootShortcut() {
  const wchar16 letter = DriveLetterW(st_.installDirWide.TextW());
  if (st_.rootShortcutTarget.IsEmpty() || !letter || !IsUsbStick(letter)) return;
  String target = st_.rootShortcutTarget;
  ExpandVariables(target);
  ResolveRelativePath(target, st_.installDir, false);
  String name = st_.rootShortcutName;
  ReplacePlaceholders(st_, name);
  ExpandVariables(name);
  String link;
  link.AppendFormat("%c:\\%s.lnk", char(letter), name.Text());
  LinkTexts texts;
  PathToWide(target.Text(), texts.targetW);
  String linkW = WidePath(link);
  Progress(linkW);
  GuardedLink g = {&linkW, &texts, false};
  if (!CallGuarded(WriteGuarded, &g)) {
    AddFailure("Crash while installing root shortcut.\r\n");
    return;
  }
  if (detailed_) LogFormat("Root Shortcut(%s) >>> %s\r\n", name.Text(), Narrow(linkW).Text());
  if (!g.made)
    Failure(linkW);
  else
    Record(linkW, false);
}

void ShortcutStep::Run() {
  AddUninstallerRequests();
  const bool suppressed =
      HasFlag(st_.ProductFlags2, kFlags2NoShortcutsOnRemovable) && IsRemovableInstallDrive(st_.installDirWide);
  if (!suppressed && !st_.shortcuts.IsEmpty()) {
    if (detailed_) LogText("\r\n");
    String folderName = st_.desktopFolderName;
    if (folderName.IsEmpty() && HasFlag(st_.ProductFlags2, kFlags2ProductDesktopFolder)) folderName = st_.productName;
    PathToWide(folderName.Text(), desktopFolderNameW);
    for (int32_t i = 0; i < st_.shortcuts.Count(); ++i) {
      const ShortcutRecord& record = st_.shortcuts[i];
      Shortcut s;
      Prepare(record, s);
      Make(record, s);
      if (record.extraFolder.IsEmpty()) continue;
      String folderW;
      PathToWide(record.extraFolder.Text(), folderW);
      ExpandVariablesW(folderW);
      String linkW = JoinFolderW(folderW, s.nameW.TextW());
      const bool made = WriteShellLink(linkW, s.texts, s.flags);
      Log("Shortcut(%s) >>> %s\r\n", s.display, linkW);
      if (!made)
        Failure(linkW);
      else if (!s.keep)
        Record(linkW, true);
    }
  }
  UninstallerShortcuts(suppressed);
  RootShortcut();
}

}  // namespace

void CreateShortcuts(SetupState& state) {
  ShortcutStep step(state);
  step.Run();
}

void RefreshShortcutDesktop(SetupState& state) { NotifyDesktopChanged(state.ShortcutMode == 1); }
