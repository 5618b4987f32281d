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
  // kLink flags for the link writer; Make passes on only some of them for the desktop and start
  // menu.
  uint32_t flags = 0;
  // The link stays after uninstallation, so Make records nothing for it.
  bool keep = false;
  bool inSubfolder = false;  // the name holds a folder part
};

// Run drives the whole step. AddUninstallerRequests extends the state's list, Prepare turns each
// record into a Shortcut, Make chooses its places, and Place writes, logs and records one link.
// UninstallerShortcuts and RootShortcut go to Place directly, past the list. The object lives for
// one run; what lasts is the state's list and the uninstall records.
class ShortcutStep {
 public:
  explicit ShortcutStep(SetupState& st)
      : st_(st), allUsers_(st.ShortcutMode == 1), detailed_(HasFlag(st.ProductFlags, kFlagDetailedLog)) {}

  void Run();

 private:
  // The uninstaller's desktop shortcut and the log's, after the others.
  void AddUninstallerRequests();
  void Prepare(const ShortcutRecord& record, Shortcut& s);
  void Make(const ShortcutRecord& record, const Shortcut& s);
  void PrepareDesktopFolder();
  void UninstallerShortcuts(bool suppressed);
  void RootShortcut();

  enum Keep { kRecordNothing, kRecordLink, kRecordLinkAndFolder };
  // One link in its place: shown, written, logged (detailed log) with the
  // format's two texts, then recorded for the uninstaller or reported.
  void Place(const String& folderW, const String& nameW, const LinkTexts& texts, uint32_t flags,
             const char* format, const char* display, Keep keep);

  // Message 31, the link and the system's reason.
  void Failure(const String& linkW) {
    // Taken before anything else, because the calls that build the message may change the thread's
    // last error.
    const uint32_t code = GetLastError();
    AddFailureFormat("%s %s\r\n%s\r\n\r\n", Message(st_, kMsgWriteFailed).Text(), Narrow(linkW).Text(),
                     SystemErrorText(code).Text());
  }
  String Folder(FolderKind personal, FolderKind common) const { return FolderPathW(allUsers_ ? common : personal); }

  SetupState& st_;
  const bool allUsers_;
  const bool detailed_;
  // Empty when shortcuts go straight onto the desktop; Run sets it before the first Make.
  String desktopFolderNameW;
  String desktopFolderW;   // once prepared
  LinkTexts uninstaller_;  // the uninstaller's shortcuts, whatever their place
};

void ShortcutStep::Place(const String& folderW, const String& nameW, const LinkTexts& texts, uint32_t flags,
                         const char* format, const char* display, Keep keep) {
  String linkW = JoinFolderW(folderW, nameW.TextW());
  SetProgressText(st_, Narrow(linkW));
  // Without a name the link would be the folder's own name plus ".LNK".
  bool made = false;
  if (nameW.IsEmpty())
    SetLastError(ERROR_INVALID_PARAMETER);
  else
    made = WriteShellLink(linkW, texts, flags);
  if (detailed_) LogFormat(format, display, Narrow(linkW).Text());
  if (!made) {
    Failure(linkW);
    return;
  }
  // A link that is to stay is made and logged like the others, but the uninstaller never hears of
  // it.
  if (keep == kRecordNothing) return;
  RecordForUninstallW(st_, linkW.TextW(), kUninstallFile);
  if (keep == kRecordLinkAndFolder) RecordForUninstallW(st_, DirectoryPartW(linkW.TextW()).TextW(), kUninstallFolder);
}

void ShortcutStep::AddUninstallerRequests() {
  if (HasFlag(st_.ProductFlags, kFlagMakeUninstaller)) {
    String target = JoinPath(st_.uninstallDataDir.Text(), st_.uninstallerName.Text());
    // A key name of Demo gives /u:"Demo"; the quotes keep a name with spaces in one argument.
    String arguments("/u:\"");
    arguments.Append(st_.uninstallKeyName);
    arguments.AppendChar('"');
    String icon;
    if (!st_.uninstallerIcon.IsEmpty()) icon = JoinPath(st_.uninstallDataDir.Text(), "uninstall.ico");
    // Filled even when no desktop shortcut is wanted, because UninstallerShortcuts uses the same
    // texts for the start menu and the data folder.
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
  }
  if (HasFlag(st_.ProductFlags, kFlagLogShortcut)) {
    // Unlike the uninstaller's shortcut, the log's does not depend on kFlagMakeUninstaller.
    ShortcutRecord& r = st_.shortcuts.AppendNew();
    r.startMenu = true;
    r.target = JoinPath(st_.uninstallDataDir.Text(), kInstallLogName);
    r.name = MessageCopy(st_, kMsgLogShortcut);
  }
}

void ShortcutStep::Prepare(const ShortcutRecord& record, Shortcut& s) {
  // Expansion and resolving work on copies, so the record in the state keeps its original texts.
  String arguments = record.arguments;
  String workingDir = record.workingDir;
  String target = record.target;
  String icon = record.icon;
  ExpandVariables(arguments);
  ExpandVariables(workingDir);
  TrimAndUnquote(workingDir);
  // A working directory that is missing after expansion gives way to the installation folder, so
  // this has to follow the expansion and the unquoting.
  if (workingDir.IsEmpty() || !DirectoryExists(workingDir.Text())) workingDir = st_.installDir;
  // Comes after the arguments' expansion, so that a ~"target" form produced by a variable is
  // recognised too. A target found there replaces the record's own.
  TakeTargetFromArguments(arguments, target);
  if (record.expandTarget) ExpandVariables(target);
  // A target such as bin\app.exe is resolved against the installation folder; one with a colon,
  // such as C:\Tools\app.exe, is left alone.
  if (!target.Contains(':')) ResolveRelativePath(target, st_.installDir, false);
  // Icons have a different base from targets: the uninstall data folder.
  ResolveRelativePath(icon, st_.uninstallDataDir, false);
  PathToWide(target.Text(), s.texts.targetW);
  PathToWide(workingDir.Text(), s.texts.workingDirW);
  PathToWide(icon.Text(), s.texts.iconW);
  // The variables may have given the arguments the UTF-8 mark: honour it.
  PathToWide(arguments.Text(), s.texts.argumentsW);
  s.nameW = record.name;
  // The default name is built from the target's file name, so the target must be final by now.
  if (s.nameW.IsEmpty()) s.nameW = DefaultShortcutNameW(MessageCopy(st_, kMsgShortcutName), s.texts.targetW);
  FromWide(s.nameW.TextW(), s.nameW.LengthW(), s.display, kCodePageAnsi, true);
  // A name such as Tools\Editor puts the link in a folder Tools, which Make then records along
  // with the link.
  s.inSubfolder = s.display.Contains('\\');
  s.keep = record.keep;
  s.flags = allUsers_ ? uint32_t(kLinkAllUsers) : 0;
  if (record.windowState == 1) s.flags |= kLinkMinimized;
  if (record.windowState == 2) s.flags |= kLinkMaximized;
}

// Runs at most once per step: Make calls it while desktopFolderW is empty, and the first line here
// fills that. A folder that cannot be created is logged, and the step goes on.
void ShortcutStep::PrepareDesktopFolder() {
  desktopFolderW = JoinFolderW(Folder(FolderKind::kDesktop, FolderKind::kCommonDesktop), desktopFolderNameW.TextW());
  if (!MakeDirectoryW(desktopFolderW.TextW()))
    AddFailureFormat("Failed to create directory %s: %s\r\n\r\n", Narrow(desktopFolderW).Text(),
                     SystemErrorText(GetLastError()).Text());
  const String iniW = JoinFolderW(desktopFolderW, u"Desktop.ini");
  // Both records are made before the icon is looked at, so they exist even when the early returns
  // below are taken.
  RecordForUninstallW(st_, iniW.TextW(), kUninstallFile);
  RecordForUninstallW(st_, desktopFolderW.TextW(), kUninstallFolder);
  const String& icon = st_.desktopFolderIcon;
  // Without an icon the folder stays an ordinary one, with no Desktop.ini written here.
  if (icon.IsEmpty()) return;
  const String iconW = JoinFolderW(st_.uninstallDataDirWide, u"Desktop Icon.ico");
  if (SaveFileW(iconW.TextW(), icon.Data(), icon.Length()) != kFileOk) {
    AddFailureFormat("Failed to create Desktop shortcut folder icon \"%s\"\r\n", Narrow(iconW).Text());
    return;
  }
  // Creates Desktop.ini when it is not there yet. The full path matters: a bare file name would be
  // looked for in the Windows directory.
  WritePrivateProfileStringW(L".ShellClassInfo", L"IconFile", Win(iconW), Win(iniW));
  WritePrivateProfileStringW(L".ShellClassInfo", L"IconIndex", L"0", Win(iniW));
  RecordForUninstallW(st_, iconW.TextW(), kUninstallFile);
  // The shell reads Desktop.ini only in a system folder.
  ChangeFileAttributesW(desktopFolderW.TextW(), FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_SYSTEM);
  ChangeFileAttributesW(iniW.TextW(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

void ShortcutStep::Make(const ShortcutRecord& record, const Shortcut& s) {
  const Keep keep = s.keep ? kRecordNothing : s.inSubfolder ? kRecordLinkAndFolder : kRecordLink;
  const char* display = s.display.Text();
  // Desktop and start menu open the target in its default window.
  if (record.desktop && desktopFolderNameW.IsEmpty())
    Place(Folder(FolderKind::kDesktop, FolderKind::kCommonDesktop), s.nameW, s.texts, s.flags & kLinkAllUsers,
          "Desktop Shortcut(%s) >>> %s\r\n", display, keep);
  if (record.desktop && !desktopFolderNameW.IsEmpty()) {
    if (desktopFolderW.IsEmpty()) PrepareDesktopFolder();
    Place(desktopFolderW, s.nameW, s.texts, s.flags, "Desktop Folder Shortcut(%s) >>> %s\r\n", display, keep);
  }
  if (record.startMenu)
    Place(Folder(FolderKind::kPrograms, FolderKind::kCommonPrograms), JoinFolderW(st_.ProductStartMenuWide, s.nameW.TextW()),
          s.texts, s.flags & kLinkAllUsers, "Start Menu Shortcut(%s) >>> %s\r\n", display, keep);
  if (record.startup)
    Place(Folder(FolderKind::kStartup, FolderKind::kCommonStartup), s.nameW, s.texts, s.flags,
          "Startup Shortcut(%s) >>> %s\r\n", display, s.keep ? kRecordNothing : kRecordLink);
  if (!record.extraFolder.IsEmpty()) {
    String folderW;
    PathToWide(record.extraFolder.Text(), folderW);
    ExpandVariablesW(folderW);
    // A relative folder is the installation's, not the current directory's:
    // the uninstaller finds the links there again.
    ResolveRelativePathW(folderW, st_.installDirWide, false);
    Place(folderW, s.nameW, s.texts, s.flags, "Shortcut(%s) >>> %s\r\n", display,
          s.keep ? kRecordNothing : kRecordLinkAndFolder);
  }
}

void ShortcutStep::UninstallerShortcuts(bool suppressed) {
  // uninstaller_ is filled under this same flag, so past this point its texts are present.
  if (!HasFlag(st_.ProductFlags, kFlagMakeUninstaller)) return;
  const String nameW = MessageCopy(st_, kMsgUninstallerShortcut);
  // The log's empty line before the first shortcut line of the step.
  const char* line = st_.shortcuts.IsEmpty() ? "\r\n" : "";
  // Both formats spend their first %s on `line`, which travels in Place's display parameter, so it
  // prints an empty line or nothing. Suppression holds back the start menu link but not the one in
  // the data folder.
  if (!suppressed && HasFlag(st_.ProductFlags, kFlagUninstallerInStartMenu))
    Place(Folder(FolderKind::kPrograms, FolderKind::kCommonPrograms), JoinFolderW(st_.ProductStartMenuWide, nameW.TextW()),
          uninstaller_, allUsers_ ? uint32_t(kLinkAllUsers) : 0, "%sUninstaller Shortcut >>> %s\r\n", line, kRecordLink);
  if (HasFlag(st_.ProductFlags, kFlagUninstallerInDataFolder))
    Place(st_.uninstallDataDirWide, nameW, uninstaller_, 0, "%sUninstaller Shortcut >>> %s\r\n", line, kRecordLink);
}

// A removable disk on the USB bus; a device that cannot be asked counts when
// its letter is not that of a floppy drive.
bool IsUsbStick(wchar16 letter) {
  // The two calls want different spellings: for drive E, GetDriveTypeW takes "E:\" and CreateFileW
  // takes "\\.\E:", where a trailing backslash would name the root folder and not the device.
  wchar16 root[] = {letter, u':', u'\\', 0};
  if (GetDriveTypeW(reinterpret_cast<const wchar_t*>(root)) != DRIVE_REMOVABLE) return false;
  wchar16 device[] = {u'\\', u'\\', u'.', u'\\', letter, u':', 0};
  // An access of 0 is enough to query the device's properties and does not ask for the right to
  // read the disk.
  HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(device), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  // A and B are the floppy letters, so only D to Z pass on the letter alone; C is left out as
  // well.
  if (h == INVALID_HANDLE_VALUE) return letter >= u'D' && letter <= u'Z';
  STORAGE_PROPERTY_QUERY query = {StorageDeviceProperty, PropertyStandardQuery, {0}};
  // Only the fixed part of the descriptor is asked for; BusType lies within it, and the strings
  // that may follow are not needed.
  STORAGE_DEVICE_DESCRIPTOR descriptor = {};
  DWORD size = 0;
  const bool usb = DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &descriptor,
                                   sizeof descriptor, &size, nullptr) &&
                   descriptor.BusType == BusTypeUsb;
  CloseHandle(h);
  return usb;
}

void ShortcutStep::RootShortcut() {
  const wchar16 letter = DriveLetterW(st_.installDirWide.TextW());
  // The cheap tests stand first, so the device is opened only when there is a target and a drive
  // letter.
  if (st_.rootShortcutTarget.IsEmpty() || !letter || !IsUsbStick(letter)) return;
  // CallGuarded passes one context pointer to a plain function, so the lambda below can capture
  // nothing and all it needs is gathered here.
  struct Root {
    ShortcutStep* step;
    String rootW, nameW, name;
    LinkTexts texts;
  } r;
  r.step = this;
  r.rootW = String::FromW(&letter, 1);
  r.rootW.AppendW(u":");
  String target = st_.rootShortcutTarget;
  ExpandVariables(target);
  ResolveRelativePath(target, st_.installDir, false);
  PathToWide(target.Text(), r.texts.targetW);
  r.name = st_.rootShortcutName;
  // Placeholders are filled in before variables are expanded, so a variable within a placeholder's
  // text is expanded as well.
  ReplacePlaceholders(st_, r.name);
  ExpandVariables(r.name);
  PathToWide(r.name.Text(), r.nameW);
  // Added here already; AddLinkExtensionW ignores case, finds it and appends no second one.
  r.nameW.AppendW(u".lnk");
  // A shell extension that faults must not end the installation.
  auto place = [](void* context) {
    Root& r = *static_cast<Root*>(context);
    r.step->Place(r.rootW, r.nameW, r.texts, 0, "Root Shortcut(%s) >>> %s\r\n", r.name.Text(), kRecordLink);
  };
  if (!CallGuarded(place, &r)) AddFailure("Crash while installing root shortcut.\r\n");
}

void ShortcutStep::Run() {
  // Has to come first: the list may be empty until this adds to it, and UninstallerShortcuts needs
  // the texts it prepares.
  AddUninstallerRequests();
  const bool suppressed =
      HasFlag(st_.ProductFlags2, kFlags2NoShortcutsOnRemovable) && IsRemovableInstallDrive(st_.installDirWide);
  if (!suppressed && !st_.shortcuts.IsEmpty()) {
    if (detailed_) LogText("\r\n");
    // The package's folder name comes first, then the product name if the flag asks for it. If the
    // result is empty, Make puts the links on the desktop itself.
    String folderName = st_.desktopFolderName;
    if (folderName.IsEmpty() && HasFlag(st_.ProductFlags2, kFlags2ProductDesktopFolder)) folderName = st_.productName;
    PathToWide(folderName.Text(), desktopFolderNameW);
    for (int32_t i = 0; i < st_.shortcuts.Count(); ++i) {
      const ShortcutRecord& record = st_.shortcuts[i];
      // A new Shortcut for each record, because Prepare leaves some fields as they are on some
      // paths, such as an unset window state.
      Shortcut s;
      Prepare(record, s);
      Make(record, s);
    }
  }
  // Called even when the list is suppressed, since the data folder's link is still wanted then;
  // the root shortcut is not subject to suppression either.
  UninstallerShortcuts(suppressed);
  RootShortcut();
}

}  // namespace

void CreateShortcuts(SetupState& state) {
  ShortcutStep step(state);
  step.Run();
}

// Mode 1 means all users, the same test ShortcutStep uses to choose between common and personal
// folders.
void RefreshShortcutDesktop(SetupState& state) { NotifyDesktopChanged(state.ShortcutMode == 1); }
