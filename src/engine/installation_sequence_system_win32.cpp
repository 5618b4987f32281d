/*
 * Carries out what the installation sequence needs from Windows itself: registry reads, closing
 * windows, questions about drives and folders, and the launches at the end. The directory checks
 * reach the machine through one shared object bound to the global gSetup, while the window,
 * redirection and launch functions work on the SetupState they are given. Closing programs also
 * shortens the programs-to-close list, so a second call sees only the records that were kept. The
 * launches expect installDir and installDirWide to be settled, since programs and documents are
 * started relative to them.
 */
#include "engine/installation_sequence_system.h"

#include <windows.h>
#include <shellapi.h>

#include "common/package_format.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/install_log.h"
#include "engine/exit.h"
#include "engine/installation_sequence.h"
#include "engine/installation_sequence_rules.h"
#include "engine/setup_state.h"
#include "engine/variables.h"
#include "engine/messages.h"
#include "platform/relative_path.h"
#include "platform/shell_folders.h"
#include "engine/message_box.h"

namespace {

const wchar_t kUninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

const wchar_t* AsWin(const String& s) { return reinterpret_cast<const wchar_t*>(s.TextW()); }
wchar_t* AsWinMutable(String& s) { return reinterpret_cast<wchar_t*>(s.DataW()); }

String Wide(const String& path) {
  String w;
  PathToWide(path.Text(), w);
  return w;
}

// The value as text; false when missing or of another type.
bool QueryText(HKEY key, const wchar_t* name, String& textW) {
  DWORD type = 0, size = 0;
  // The first call passes no buffer and asks only for the type and the size in bytes; the second
  // one reads the data.
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  String buffer;
  // Registry text need not end with a zero, so there is room for one more UTF-16 unit than was
  // reported.
  buffer.SetLength(int32_t(size) + 2);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.Data()), &size) != ERROR_SUCCESS)
    return false;
  // The size is in bytes and usually counts the terminator: "C:\App" is stored as 14 bytes, which
  // makes 7 units, and the scan stops at the zero after 6. Without a terminator the scan ends at
  // the unit count instead.
  int32_t units = int32_t(size / 2);
  const wchar16* p = buffer.TextW();
  int32_t n = 0;
  while (n < units && p[n]) ++n;
  textW.AssignW(p, n);
  return true;
}

bool HasValue(HKEY key, const wchar_t* name) {
  return RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// ---- Programs to close ----

BOOL CALLBACK CloseProgramWindow(HWND window, LPARAM context) {
  SetupState& state = *reinterpret_cast<SetupState*>(context);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // The installer's own windows are left alone, whatever the patterns say. Returning TRUE keeps
  // the enumeration going.
  if (process == GetCurrentProcessId()) return TRUE;
  String windowClass, windowTitle;
  ReadWindowClassAndTitle(window, windowClass, windowTitle);
  for (int32_t i = 0; i < state.programsToClose.Count(); ++i) {
    const ProgramToClose& record = state.programsToClose[i];
    // Bit 1 of `when` marks a record for this moment; bit 2 is what CloseRunningPrograms looks at
    // when it thins the list. A record with 3 is used here and kept as well.
    if (!(record.when & 1) || !ProgramMatchesWindow(record, windowClass, windowTitle)) continue;
    if (record.action == 2) {
      String text = MessageWith(state, kMsgCloseProgram, MessageArg::Text(Wide(record.displayName)));
      ReplacePlaceholdersW(state, text);
      const String caption = MessageCopy(state, state.uninstallMode ? kMsgUninstallCaption : kMsgMainTitle);
      // Retry only tests again whether the window is still there. The loop ends once the user has
      // closed the program, or the installation is aborted on Cancel.
      while (IsWindow(window)) {
        if (!AskRetryCancelWarning(state, text, caption)) AbortInstallation();
      }
    } else {
      if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
      ShowWindow(window, SW_SHOW);
      SetForegroundWindow(window);
      // Posting does not wait for the other program, so the window may still be open when the
      // enumeration ends. RunPagesBeforeDirectory pauses afterwards for that reason.
      PostMessageW(window, record.action == 1 ? WM_QUIT : WM_CLOSE, 0, 0);
    }
    // The first matching record settles the window; later records that match it too have no effect
    // on it.
    break;
  }
  return TRUE;
}

// ---- Directory checks ----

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
    // A volume that gives no information, such as an empty CD drive, counts as not writable.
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
    // For example, 8 sectors of 512 bytes make a cluster of 4096.
    return sectors * bytes;
  }
  bool FreeSpace(const String& rootW, int64_t& freeBytes) override {
    ULARGE_INTEGER available, total, totalFree;
    if (!GetDiskFreeSpaceExW(AsWin(rootW), &available, &total, &totalFree)) return false;
    // This is the space open to the calling user, which a disk quota can make smaller than the
    // free space of the volume.
    freeBytes = int64_t(available.QuadPart);
    return true;
  }
  String ProgramFilesW() override {
    String folder = FolderPathW(FolderKind::kProgramFiles);
    // Bitness 1 is a 64-bit product, as CheckBitness shows, so its programs belong in the folder
    // without the x86 ending.
    if (state_.Bitness == 1) DropX86EndingW(folder);
    return folder;
  }
  String LongPathW(const String& pathW) override { return ::LongPathW(pathW.TextW()); }
  bool DirectoryExists(const String& pathW) override { return DirectoryExistsW(pathW.TextW()); }
  bool MakeDirectory(const String& pathW, String& errorTextW) override {
    if (MakeDirectoryW(pathW.TextW())) return true;
    // The error code has to be read before any other system call can replace it.
    errorTextW = SystemErrorTextW(GetLastError());
    return false;
  }
  bool CanCreateFileIn(const String& pathW) override {
    String file;
    // Actually creating a file tests the access rights and the medium together, which looking at
    // attributes would not do.
    if (!MakeTemporaryFileW(pathW.TextW(), nullptr, file, false)) return false;
    DeleteFileW(AsWin(file));
    return true;
  }
  void ShowError(const String& textW) override { ShowErrorBox(state_, textW); }
  // The :: is needed because the member of the same name hides the free function that takes the
  // state.
  bool AskYesNo(const String& textW, const String& captionW) override { return ::AskYesNo(state_, textW, captionW); }

 private:
  SetupState& state_;
};

// ---- Launches ----

// Starts a command line; false with the system's error text.
bool StartCommand(const String& commandW, const String& directoryW, String& errorText) {
  String line = commandW;  // CreateProcessW may write into it
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, AsWinMutable(line), nullptr, nullptr, FALSE, 0, nullptr,
                      directoryW.IsEmpty() ? nullptr : AsWin(directoryW), &startup, &process)) {
    errorText = SystemErrorText(GetLastError());
    return false;
  }
  // Closing the handles does not end the program; it runs on by itself and nobody waits for it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

void LogLaunchFailure(SetupState& state, const char* what, const String& command, const String& errorText) {
  String line(what);
  line.Append(command);
  line.Append("\r\n");
  line.Append(errorText);
  line.Append("\r\n");
  AppendToInstallLogFile(state, line);
}

// A document of the Summary page: variables, then resolved against installDir.
void OpenDocument(SetupState& state, const String& document) {
  String path = document;
  // Variables are expanded first, because the text they bring in can decide whether the path is
  // still relative.
  ExpandVariables(path);
  ResolveRelativePath(path, state.installDir, false);
  ShellExecuteW(nullptr, L"open", AsWin(Wide(path)), nullptr, AsWin(state.installDirWide), SW_SHOWNORMAL);
}

}  // namespace

bool IsAdministrator() {
  // Looked up at run time, so that a system without the function yields true here instead of
  // keeping the program from loading.
  typedef BOOL(WINAPI * CheckMembership)(HANDLE, PSID, PBOOL);
  HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
  CheckMembership check =
      advapi ? reinterpret_cast<CheckMembership>(reinterpret_cast<void*>(GetProcAddress(advapi, "CheckTokenMembership")))
             : nullptr;
  if (!check) return true;
  SID_IDENTIFIER_AUTHORITY nt = {SECURITY_NT_AUTHORITY};
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                &administrators))
    return true;
  BOOL member = TRUE;
  // The null token stands for the caller's own. An administrator running without elevation under
  // UAC gets FALSE, since the group is then present for denial only. A failed call is turned back
  // into TRUE, so CheckAdministrator does not refuse on a mere error.
  if (!check(nullptr, administrators, &member)) member = TRUE;
  FreeSid(administrators);
  return member != FALSE;
}

bool ReadRegistryText(bool currentUser, const String& keyW, const String& valueW, String& textW) {
  HKEY key;
  if (RegOpenKeyExW(currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, AsWin(keyW), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  bool found = QueryText(key, AsWin(valueW), textW);
  RegCloseKey(key);
  return found;
}

bool ReadUninstallEntry(const String& keyNameW, UninstallEntry& entry) {
  String path;
  path.AppendW(reinterpret_cast<const wchar16*>(kUninstallRoot));
  path.AppendW(keyNameW.TextW(), keyNameW.LengthW());
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, AsWin(path), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  entry.hasUninstallCommand = HasValue(key, L"UninstallString") || HasValue(key, L"QuietUninstallString");
  // A value that is missing or not text leaves its member untouched, and the function still
  // returns true. Callers therefore test the members they need for emptiness.
  QueryText(key, L"InstallLocation", entry.locationW);
  QueryText(key, L"DisplayVersion", entry.versionW);
  QueryText(key, L"SharedFiles", entry.sharedFilesW);
  QueryText(key, L"ProductStartMenu", entry.startMenuW);
  RegCloseKey(key);
  return true;
}

void ReadWindowClassAndTitle(void* window, String& windowClass, String& windowTitle) {
  // Both counts include the terminating zero, so the whole buffer is given:
  // a class name of 255 characters, the longest there is, fits.
  char className[256] = {}, title[1024] = {};
  // The buffers start zeroed, so a call that fails leaves an empty text. A title longer than 1023
  // bytes is cut.
  GetClassNameA(static_cast<HWND>(window), className, sizeof className);
  GetWindowTextA(static_cast<HWND>(window), title, sizeof title);
  windowClass = String(className);
  windowTitle = String(title);
}

void CloseRunningPrograms(SetupState& state) {
  EnumWindows(CloseProgramWindow, reinterpret_cast<LPARAM>(&state));
  // Walks backwards, because removing a record moves the later ones down and a forward walk would
  // skip one. Records with `when` 2 or 3 stay, one with 1 goes.
  for (int32_t i = state.programsToClose.Count() - 1; i >= 0; --i)
    if (!(state.programsToClose[i].when & 2)) state.programsToClose.Remove(i);
}

void PumpMessagesFor(uint32_t milliseconds) {
  const DWORD start = GetTickCount();
  do {
    PumpMessages();
    Sleep(10);
  } while (GetTickCount() - start < milliseconds);
}

DirectorySystem& SystemDirectorySystem() {
  static RealDirectorySystem system(gSetup);
  return system;
}

bool IsRemovableInstallDrive(const String& pathW) {
  String root = DriveRootW(pathW);
  return !root.IsEmpty() && SystemDirectorySystem().IsRemovableDrive(root);
}

uint32_t ClusterSizeOf(const String& pathW) {
  String root = DriveRootW(pathW);
  // A path without a drive root gives 0, for which RequiredSpace assumes 4096.
  return root.IsEmpty() ? 0 : SystemDirectorySystem().ClusterSize(root);
}

void RestoreFsRedirection(SetupState& state) {
  // There is something to restore only when a 64-bit product switched the redirection off
  // successfully.
  if (state.Bitness != 1 || state.fsRedirectionFailed) return;
  typedef BOOL(WINAPI * Revert)(PVOID);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  Revert revert = kernel ? reinterpret_cast<Revert>(
                               reinterpret_cast<void*>(GetProcAddress(kernel, "Wow64RevertWow64FsRedirection")))
                         : nullptr;
  // The redirection is a setting of the thread, so this must run on the thread that switched it
  // off, with the value saved then.
  if (revert) revert(state.fsRedirectionOldValue);
}

void LaunchAfterInstallation(SetupState& state) {
  // runAfterInstall is started without a directory of its own and so inherits this one.
  SetCurrentDirectoryW(AsWin(state.installDirWide));
  String errorText;
  // Any recorded failure suppresses this command, whereas the launches below depend only on the
  // choices stored in the state.
  if (FailureSummary().IsEmpty() && !state.runAfterInstall.IsEmpty()) {
    String commandW;
    ToWide(state.runAfterInstall.Text(), kToEnd, commandW, kCodePageAnsi);
    if (!StartCommand(commandW, String(), errorText))
      LogLaunchFailure(state, "Failed to launch command: ", state.runAfterInstall, errorText);
  }
  if (state.openFirstChosen && !state.openOnExit1.IsEmpty()) OpenDocument(state, state.openOnExit1);
  if (state.launchChosen && !state.launchOnExit.IsEmpty()) {
    // Expanded in a copy, so the state keeps the text of the package. A failure line shows the
    // expanded command.
    String command = state.launchOnExit;
    ExpandVariables(command);
    if (!StartCommand(Wide(command), state.installDirWide, errorText))
      LogLaunchFailure(state, "Failed to launch app: ", command, errorText);
  }
  if (state.showLogChosen) ShowInstallLog();
  if (state.openSecondChosen && !state.openOnExit2.IsEmpty()) OpenDocument(state, state.openOnExit2);
}
