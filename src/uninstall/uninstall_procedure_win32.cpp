// The uninstallation: the product's record (its uninstall key and
// Uninstall.DAT) is read into the state, and everything it names is removed
// or given back, in a fixed order. Failures are collected in the failure
// summary; with any, the record stays, shortened to what is left, for a
// later run.
#include "uninstall/uninstall_procedure.h"

#include <windows.h>

#include "common/exit_codes.h"
#include "common/package_format.h"
#include "core/disk_file.h"
#include "core/fatal.h"
#include "core/file_system.h"
#include "core/path.h"
#include "engine/batches.h"
#include "engine/exit.h"
#include "engine/file_rules.h"
#include "engine/install_log.h"
#include "engine/installation_end.h"
#include "engine/installation_sequence.h"
#include "engine/installer_pages.h"
#include "engine/load_package.h"
#include "engine/message_box.h"
#include "engine/messages.h"
#include "engine/programs_to_close.h"
#include "engine/reboot_ops.h"
#include "engine/registration.h"
#include "engine/registry_layer.h"
#include "engine/registry_value.h"
#include "engine/setup_state.h"
#include "engine/shared_files.h"
#include "engine/system_integration.h"
#include "platform/shell_folders.h"
#include "platform/shell_notify.h"
#include "uninstall/uninstall_data.h"
#include "uninstall/uninstall_folders.h"
#include "uninstall/uninstall_key.h"
#include "uninstall/uninstall_record.h"
#include "uninstall/uninstall_steps.h"

namespace {

const char kUninstallRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The 32-bit view is the one WriteUninstallKey writes to, so record and reader meet in the same
// key on 64-bit Windows.
const uint32_t kRecordAccess = KEY_READ | KEY_WRITE | KEY_WOW64_32KEY;
const uint16_t kUninstallStageTime = 600;
// Searched for in the failure summary after the shared files are released; the wording has to
// match the reported failure for the SharedFiles value to be kept.
const char kSharedCountsFailure[] = "REGISTRY ERROR:  Unable to adjust shared file reference counts.";

void ShowError(SetupState& st, const String& text) { ShowErrorBox(st, WideText(text)); }

String Formatted(const char* format, const char* a, const char* b = "") {
  String text;
  text.AppendFormat(format, a, b);
  return text;
}

// The fallback applies when the parser did not move the cursor, that is when no number was found.
// Text after a number is not checked.
int64_t NumberOf(const String& text, int64_t fallback) {
  const char* cursor = text.Text();
  int64_t n = ParseInt64(cursor, kParseSkipWhiteBefore);
  return cursor == text.Text() ? fallback : n;
}

double RealOf(const String& text, double fallback) {
  const char* cursor = text.Text();
  double n = ParseDecimal(cursor, kParseSkipWhiteBefore);
  return cursor == text.Text() ? fallback : n;
}

void ReadBackground(SetupState& st, RegistryKey& key) {
  st.DisplayTitle = key.ReadText("DisplayTitle");
  // The system colours stand in for values the record lacks. They pass through int32_t because the
  // registry reader is signed, and the cast back restores the same bits.
  st.TitleColor = uint32_t(key.ReadNumber("TitleColor", int32_t(GetSysColor(COLOR_WINDOWTEXT))));
  st.TitleSize = RealOf(key.ReadText("TitleSize"), 1.0);
  st.TopColor = uint32_t(key.ReadNumber("TopColor", int32_t(GetSysColor(COLOR_WINDOW))));
  st.BottomColor = uint32_t(key.ReadNumber("BottomColor", 0));
  st.MonoColor = key.ReadNumber("MonoColor", 1) != 0;
  st.TitleShadow = uint8_t(key.ReadNumber("TitleShadow", 1));
  st.TitlePosition = uint8_t(key.ReadNumber("TitlePosition", 0));
  st.TitleFont = key.ReadText("TitleFont");
  st.TaskbarText = key.ReadText("TaskbarText");
  st.CopyrightText = key.ReadText("CopyrightText");
  st.CopyrightFont = key.ReadText("CopyrightFont");
  st.CopyrightSize = RealOf(key.ReadText("CopyrightSize"), 0.0);
  st.CopyrightColor = ColourOfText(key.ReadText("CopyrightColor"));
  st.CopyrightPos = uint8_t(key.ReadNumber("CopyrightPos", 0));
}

// The picture the installation saved beside the record, as the package held
// it: without the file's 14-byte header.
void LoadBackgroundPicture(SetupState& st, RegistryKey& key) {
  if (!HasFlag(st.ProductFlags, kFlagBackgroundBitmap)) return;
  st.BitmapTPI = key.ReadNumber("BitmapTPI", -1);
  st.StretchMode = key.ReadNumber("StretchMode", 0);
  st.BitmapSize = key.ReadNumber("BitmapSize", 0);
  String file;
  // The picture is taken only when the file has the "BM" signature and something after its header.
  // Otherwise backgroundBitmap keeps its former content and the uninstallation goes on without an
  // error.
  if (LoadFile(JoinPath(st.uninstallDataDir.Text(), "Installer Background.BMP").Text(), file) == kFileOk &&
      file.Length() > 14 && file.Data()[0] == 'B' && file.Data()[1] == 'M')
    st.backgroundBitmap = String(file.Data() + 14, file.Length() - 14);
}

void LoadUninstallIcons(SetupState& st) {
  // Without the file neither load gives an icon, and the window's stay.
  String iconW = WidePath(JoinPath(st.uninstallDataDir.Text(), "uninstall.ico"));
  for (int big = 0; big < 2; ++big) {
    HANDLE icon = LoadImageW(nullptr, reinterpret_cast<const wchar_t*>(iconW.TextW()), IMAGE_ICON,
                             GetSystemMetrics(big ? SM_CXICON : SM_CXSMICON), GetSystemMetrics(big ? SM_CYICON : SM_CYSMICON),
                             LR_LOADFROMFILE);
    if (icon) (big ? st.largeIcon : st.smallIcon) = icon;
  }
}

// The programs of [AutoClose] whose action is `ask` (or, without it, the
// others). The close prompt acts on the records marked for installing, so
// that mark selects the moment; all keep their mark for the rewritten record.
void CloseProgramsAt(SetupState& st, bool ask) {
  for (int32_t i = 0; i < st.programsToClose.Count(); ++i) {
    ProgramToClose& p = st.programsToClose[i];
    // With ask false, a program whose action is kAskTheUser compares as true == false and gets no
    // installing mark, while the others compare as false == false and get it. With ask true the
    // selection is reversed.
    p.when = kCloseBeforeUninstalling | ((p.action == kAskTheUser) == ask ? kCloseBeforeInstalling : 0);
  }
  CloseRunningPrograms(st);
  for (int32_t i = 0; i < st.programsToClose.Count(); ++i) st.programsToClose[i].when = kCloseBeforeUninstalling;
}

// A damaged date in a conditional deletion of the record skips the rest of
// the deletions instead of ending the uninstallation as a corrupt package.
void IgnoreCorruptRecord(int) {}

// The item pass: files deleted, "!" values deleted, "~" folders collected.
void RemoveItems(SetupState& st, const Vector<SetupState::UninstallItem>& items, Vector<String>& folders) {
  LowerPathSet deleted;
  const String& failedText = Message(st, kMsgDeleteFailed);
  // The running uninstaller is the self-removal's: it cannot go while it runs.
  wchar_t self[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  for (int32_t i = 0; i < items.Count(); ++i) {
    const SetupState::UninstallItem& item = items[i];
    if (item.kind == kUninstallRegistry) {
      Vector<String> one;
      one.Append(item.path);
      DeleteRegistryValues(one);
      continue;
    }
    // A relative path would name whatever lies below the current folder.
    if (!IsAbsolutePath(item.path.Text())) continue;
    if (item.kind == kUninstallFolder) {
      folders.Append(item.path);
      continue;
    }
    // The item's text, like the bar, reaches the window when it is next
    // shown what changed: a text for each of thousands of small files would
    // cost the window system's round trips for pictures nobody can follow.
    SetProgressTextSoon(st, item.path);
    SetProgressPosition(st, 11 + int(int64_t(81) * (i + 1) / items.Count()));
    String pathW = WidePath(item.path);
    if (pathW.EqualsIW(reinterpret_cast<const wchar16*>(self))) continue;
    // A file that is no longer there is nothing to do; the deletion itself
    // tells, without a look at the file before it.
    if (DeleteFilePathW(pathW.TextW())) {
      AddToPathSetW(deleted, pathW.TextW());
    } else if (!IsMissingPathError(GetLastError())) {
      AddFailureTexts(failedText, " ", item.path, "\r\n");
      RecordForUninstall(st, item.path, kUninstallFile);
    }
  }
  SetProgressPosition(st, 92);
  CleanPendingRenames(deleted, false);
  RebootHooks hooks = CurrentRebootHooks();
  hooks.corruptPackage = IgnoreCorruptRecord;
  RebootHooks previous = SetRebootHooks(hooks);
  RunConditionalDeletions(st.deletions, st.installDir.Text(), true);
  SetRebootHooks(previous);
  SetProgressPosition(st, 93);
}

}  // namespace

int UninstallProduct(InstallerPages& pages, const String& name, String& notificationUrl) {
  SetupState& st = gSetup;
  notificationUrl.Clear();
  st.uninstallKeyName = name;

  // The record: the key must be there and open for writing.
  RegistryKey root, key;
  String keyPath = kUninstallRoot;
  keyPath.AppendChar('\\');
  keyPath.Append(name);
  if (!root.Open(kRootLocalMachine, kUninstallRoot, false, KEY_READ | KEY_WOW64_32KEY) ||
      !key.Open(kRootLocalMachine, keyPath.Text(), false, KEY_READ | KEY_WOW64_32KEY)) {
    const uint32_t error = key.IsOpen() || !root.IsOpen() ? root.Error() : key.Error();
    if (error == ERROR_ACCESS_DENIED) {
      ShowError(st, String("Permission denied.  Please login with an administrator account before uninstalling."));
      return kExitFailed;
    }
    ShowError(st, Formatted("No product named '%s' is installed.", name.Text()));
    return kExitNotInstalled;
  }
  if (!key.Open(kRootLocalMachine, keyPath.Text(), false, kRecordAccess)) {
    ShowError(st, Formatted("Unable to access the uninstall information for:\r\n%s\r\n\r\nThe uninstallation cannot be "
                            "performed.",
                            name.Text()));
    return kExitFailed;
  }
  st.productName = key.ReadText("DisplayName");
  String blank = st.productName;
  blank.Trim();
  if (blank.IsEmpty()) st.productName = name;
  st.productNameWide = WideText(st.productName);
  String location;
  QueryRegistryText(key.Handle(), L"InstallLocation", location);
  // A relative folder would name whatever lies below the current one, and
  // every guard compares the folder in its canonical form.
  if (IsAbsolutePathW(location.TextW())) st.installDirWide = CanonicalPathW(location.TextW());
  if (st.installDirWide.IsEmpty()) {
    ShowError(st, Formatted("The uninstall information for %s is corrupt.\r\n\r\nThe uninstallation cannot be performed.",
                            st.productName.Text()));
    return kExitNotInstalled;
  }
  st.installDir = PathFromWide(st.installDirWide.TextW());

  st.ProductFlags = uint64_t(NumberOf(key.ReadText("ProductFlags"), 0));
  st.ProductFlags2 = uint32_t(NumberOf(key.ReadText("ProductFlags2"), 0));
  st.Bitness = uint8_t(key.ReadNumber("Bitness", 0));
  const bool silent = st.automaticMode = st.automaticMode || HasFlag(st.ProductFlags, kFlagSilentUninstall);
  if (st.Bitness == 1 && !SystemLoadSystem().DisableFsRedirection(st)) Fatal("Wow64DisableWow64FsRedirection() failed");

  ReadBackground(st, key);
  st.DisplayVersion = key.ReadText("DisplayVersion");
  st.DisplayVersionWide = WideText(st.DisplayVersion);
  st.UninstallSubdir = ReadPathValue(key, L"UninstallSubdir");
  st.uninstallDataDir = st.UninstallSubdir.IsEmpty() ? st.installDir : JoinPath(st.installDir.Text(), st.UninstallSubdir.Text());
  st.uninstallDataDirWide = WidePath(st.uninstallDataDir);
  st.ProductFonts = FontListFromWide(ReadPathValue(key, L"ProductFonts", false));
  st.ShortcutMode = uint8_t(key.ReadNumber("ShortcutMode", 0));
  st.NotifyURL = key.ReadText("NotifyURL");
  st.stageMinimumTime = kUninstallStageTime;
  LoadUninstallIcons(st);
  LoadBackgroundPicture(st, key);
  if (!HasFlag(st.ProductFlags, kFlagNoBackgroundWindow)) pages.CreateBackgroundWindow(st);

  // Uninstall.DAT: the items, the messages (the first language from now on)
  // and the sections.
  const String dataPath = JoinPath(st.uninstallDataDir.Text(), "Uninstall.DAT");
  String bytes;
  FileError error = LoadFile(dataPath.Text(), bytes);
  if (error != kFileOk) {
    String text;
    text.AppendFormat("The uninstall information for %s could not be loaded.\r\n\r\nFilepath: %s\r\nCode %d: %s",
                      st.productName.Text(), dataPath.Text(), int(error), FileErrorText(error));
    ShowError(st, text);
    return kExitNotInstalled;
  }
  UninstallData data;
  ReadUninstallData(bytes.Data(), bytes.Length(), data, st.languages);
  bytes = String();
  st.languages.current = 0;
  st.headerTitle = data.progressTitle;
  st.programsToClose = static_cast<Vector<ProgramToClose>&&>(data.autoClose);
  st.deletions = static_cast<Vector<DeletionRecord>&&>(data.conditionalDeletes);
  st.registry2Records = data.registry2;

  CloseProgramsAt(st, false);
  if (!silent && !AskYesNo(st, MessageCopy(st, kMsgUninstallQuestion), MessageCopy(st, kMsgUninstallCaption)))
    ExitInstaller(kExitDeclined);
  CloseProgramsAt(st, true);
  if (HasFlag(st.ProductFlags, kFlagShowProgress)) {
    st.pageLayouts[kLayoutProgress] = 2;
    pages.CreateProgressWindow(st);
  }

  st.SharedPath = ReadPathValue(key, L"SharedPath");
  st.SharedPathWide = WidePath(st.SharedPath);
  st.UninstallBatch1 = key.ReadText("UninstallBatch1");
  if (!st.UninstallBatch1.IsEmpty()) RunBatch(st, kBatchUninstall1);
  key.DeleteValue("UninstallBatch1");

  SetProgressMessage(st, kMsgUninstallAssociations);
  SetProgressPosition(st, 1);
  if (!data.associations.IsEmpty()) {
    RestoreAssociations(st, data.associations);
    NotifyAssociationsChanged();
    WaitStage(st);
  }

  SetProgressMessage(st, kMsgUninstallFonts);
  SetProgressPosition(st, 3);
  if (!st.ProductFonts.IsEmpty()) {
    int removed = RemoveFonts(st, st.ProductFonts);
    key.WriteText("ProductFonts", String(), true);
    if (removed > 0) NotifyFontsChanged();
    WaitStage(st);
  }

  SetProgressMessage(st, kMsgUninstallFiles);
  SetProgressPosition(st, 5);
  if (!HasFlag(st.ProductFlags, kFlagKeepInstallLog)) DeleteFilePathW(InstallLogPathW(st).TextW());
  const String sharedFiles = SharedFilesFromWide(ReadPathValue(key, L"SharedFiles", false));
  if (!sharedFiles.IsEmpty()) {
    ReleaseSharedFiles(st, sharedFiles);
    // Without the counts' key the value stays for the next attempt.
    if (FailureSummary().Find(kSharedCountsFailure) < 0) key.DeleteValue("SharedFiles");
  }
  RemoveInstallerPackages(st, data.msi);
  st.msiRecords = static_cast<Vector<String>&&>(data.msi);

  StartStage(st);
  SetProgressPosition(st, 10);
  st.uninstallItems.SetCount(0);
  Vector<String> folders;
  RemoveItems(st, data.items, folders);
  const Vector<String> guarded = KnownFoldersW();
  const bool madeInstallDir = RemoveRecordedFolders(st, folders, guarded);
  // Only what failed is written again, with the sections still to do.
  WriteUninstallData(st);
  st.uninstallItems.SetCount(0);

  const String startMenu = ReadPathValue(key, L"ProductStartMenu");
  if (!startMenu.IsEmpty()) RemoveStartMenuFolder(st, startMenu);
  WaitStage(st);
  SetProgressMessage(st, kMsgUninstallRegistry);
  SetProgressPosition(st, 95);
  DeleteRegistryValues(data.registry);
  const uint32_t access = st.Bitness == 1 ? kRegistryAccess | kRegistryWow64Key : kRegistryAccess;
  const String productKey = key.ReadText("ProductRegistry");
  if (!productKey.IsEmpty()) {
    DeleteProductRegistry(productKey, access);
    key.DeleteValue("ProductRegistry");
  }
  UndoRegistryLines(data.registry2, access);

  SetProgressPosition(st, 96);
  if (!data.firewall.IsEmpty()) RemoveFirewallExceptions(st, data.firewall);
  SetProgressPosition(st, 97);
  if (!data.drivers.IsEmpty()) RemoveDrivers(data.drivers);
  // Only a folder the installation made, and only once nothing else is
  // left to do: the tree holds the record that a second run needs.
  if (HasFlag(st.ProductFlags, kFlagRemoveInstallTree) && madeInstallDir && FailureSummary().IsEmpty())
    DeleteInstallTree(st, guarded);
  SetProgressPosition(st, 98);
  if (!st.SharedPath.IsEmpty()) RemoveDirectoryPath(st.SharedPath.Text());

  if (FailureSummary().IsEmpty()) {
    DeleteFilePath(dataPath.Text());
    if (HasFlag(st.ProductFlags, kFlagAddToPath)) RemoveFromPath(st.installDir);
    st.UninstallBatch2 = key.ReadText("UninstallBatch2");
    if (!st.UninstallBatch2.IsEmpty()) RunBatch(st, kBatchUninstall2);
    key.DeleteValue("UninstallBatch2");
    key.Close();
    RegistryKey all;
    if (all.Open(kRootLocalMachine, kUninstallRoot, false, kRecordAccess)) all.DeleteSubkey(name.Text(), false);
  }
  key.Close();
  NotifyDesktopChanged(st.ShortcutMode == 1);
  SetProgressPosition(st, 100);
  RestoreFsRedirection(st);
  // Before a box, the progress window goes; a silent run has none to show,
  // and its exit takes the window down once the self-removal has started.
  if (!silent && HasFlag(st.ProductFlags, kFlagShowProgress) && st.progressWindow) {
    WaitStage(st);
    DestroyWindow(static_cast<HWND>(st.progressWindow));
    st.progressWindow = nullptr;
  }

  if (!FailureSummary().IsEmpty()) {
    if (!silent)
      ShowWarningBox(st, MessageWith(st, kMsgUninstallFailed, MessageArg::Text(WideText(FailureSummary()))),
                     MessageCopy(st, kMsgQuestionCaption));
    return kExitFailed;
  }
  if (!silent) ShowInformationBox(st, MessageCopy(st, kMsgUninstallDone), MessageCopy(st, kMsgUninstallDoneCaption));
  if (HasFlag(st.ProductFlags, kFlagRestartAfterUninstall) &&
      (silent || AskYesNo(st, MessageCopy(st, kMsgUninstallRestartQuestion), MessageCopy(st, kMsgQuestionCaption))))
    RestartComputer();
  notificationUrl = st.NotifyURL;
  // Deletions left for the restart (or a restart the package asks for).
  return HasFlag(st.ProductFlags, kFlagRestartAfterUninstall) ? kExitRestartNeeded : kExitUninstalled;
}
