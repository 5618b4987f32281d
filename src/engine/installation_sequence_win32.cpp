// The installation from the package check to the end of the process, in its
// fixed order. Each step's own work lives with its subsystem; this file says
// when it runs and what a refusal does.
#include "engine/installation_sequence.h"

#include <windows.h>

#include "common/exit_codes.h"
#include "common/package_format.h"
#include "common/package_names.h"
#include "core/file_system.h"
#include "core/path.h"
#include "core/worker_threads.h"
#include "engine/batches.h"
#include "engine/corrupt_package.h"
#include "engine/earlier_install.h"
#include "engine/exit.h"
#include "engine/file_rules.h"
#include "engine/install_dir.h"
#include "engine/install_log.h"
#include "engine/installation_end.h"
#include "engine/installer_pages.h"
#include "engine/message_box.h"
#include "engine/messages.h"
#include "engine/open_package.h"
#include "engine/programs_to_close.h"
#include "engine/reboot_ops.h"
#include "engine/registration.h"
#include "engine/registry.h"
#include "engine/registry_value.h"
#include "engine/setup_state.h"
#include "engine/shared_files.h"
#include "engine/shortcuts.h"
#include "engine/single_installer.h"
#include "engine/system_integration.h"
#include "engine/user_rights.h"
#include "package/archive_reader.h"
#include "package/engine_image.h"
#include "platform/os_version.h"
#include "uninstall/prior_version.h"
#include "uninstall/uninstall_record.h"

namespace {

// The file walk reports to the progress window and hands every record to
// the file rules.
class InstallationSink : public ExtractionSink {
 public:
  explicit InstallationSink(SetupState& state) : state_(state) {}
  void ReadingBlock() override { ShowStageText(state_, kMsgProgressUnpacking); }
  void ProgressPosition(int position) override { SetProgressPosition(state_, position); }
  void Pump() override { PumpMessagesWhenDue(); }
  int HandleFile(const FileRecord& record) override {
    // Each file begins a new stage, so the next WaitStage counts from the last file handled and
    // not from the start of the walk.
    StartStage(state_);
    return InstallFileRecord(state_, record);
  }

  // A message as the progress text of a new stage.
  static void ShowStageText(SetupState& state, int message) {
    StartStage(state);
    SetProgressText(state, Message(state, message));
  }

 private:
  SetupState& state_;
};

// Threads of their own that unpack the archive's next blocks while this one
// writes files: one per processor beside this thread's, at most three (a
// fourth made the large install some 7% faster for another 1.5 MiB or so of
// blocks held). Without one (no thread could be made) its jobs run at once.
class UnpackThreads : public BlockHelper {
 public:
  int Lanes() override {
    if (!lanes_) {
      SYSTEM_INFO info;
      GetSystemInfo(&info);
      lanes_ = int(info.dwNumberOfProcessors) - 1;
      if (lanes_ > kUnpackLanes) lanes_ = kUnpackLanes;
      if (lanes_ < 1) lanes_ = 1;
    }
    return lanes_;
  }
  void Start(int lane, void (*job)(void*), void* context) override { threads_[lane].Start(job, context); }
  void Wait(int lane) override { threads_[lane].Wait(); }

 private:
  static const int kUnpackLanes = 3;

  class Thread {
   public:
    void Start(void (*job)(void*), void* context) {
      job_ = job;
      context_ = context;
      if (!thread_) {
        go_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        done_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (go_ && done_) thread_ = StartWorkerThread(Run, this);
      }
      if (!thread_) {
        job(context);
        return;
      }
      busy_ = true;
      SetEvent(go_);
    }
    void Wait() {
      if (busy_) WaitForSingleObject(done_, INFINITE);
      busy_ = false;
    }

   private:
    // Waits for jobs until the process ends.
    static uint32_t Run(void* self) {
      Thread& t = *static_cast<Thread*>(self);
      for (;;) {
        WaitForSingleObject(t.go_, INFINITE);
        t.job_(t.context_);
        SetEvent(t.done_);
      }
    }

    void* thread_ = nullptr;  // a worker the crash filter knows
    HANDLE go_ = nullptr, done_ = nullptr;
    void (*job_)(void*) = nullptr;
    void* context_ = nullptr;
    bool busy_ = false;
  };

  Thread threads_[kUnpackLanes];
  int lanes_ = 0;
};

// The pages of this run, for the log's summary page.
InstallerPages* gPages = nullptr;
CompletionNotice* gNotice = nullptr;

// This and the two functions below are handed to FinishInstallation through InstallLogUi. They
// receive no object for the pages, which is why gPages and gSetup are used.
void SummaryPage(SetupState& state) { gPages->Summary(state); }

void FinalMessage(const String& textW, const String& captionW) { ShowInformationBox(gSetup, textW, captionW); }
bool FinalQuestion(const String& textW, const String& captionW) { return AskYesNo(gSetup, textW, captionW); }

// ---- The choices and checks before anything is asked.

void ChooseLanguage(SetupState& st) {
  if (st.languages.names.Count() > 1 && !st.automaticMode && !gPages->Language(st)) ExitInstaller(kExitCancelled);
  // The publisher's own title stays; the product title of the chosen
  // language stands in only for none.
  if (st.DisplayTitle.IsEmpty()) st.DisplayTitle = Message(st, kMsgProductTitle);
  gPages->RepaintBackground(st);
}

void CheckBitness(SetupState& st) {
  if (st.Bitness != 1 && st.Bitness != 2) return;
  const bool system64 = OsIs64(CurrentOs());
  if ((st.Bitness == 1 && !system64) || (st.Bitness == 2 && system64)) {
    if (st.automaticMode) ExitInstaller(kExitUnsupportedSystem);
    ShowErrorBox(st, MessageWith(st, kMsgBitnessMismatch, MessageArg::Number(st.Bitness == 1 ? 64 : 32)));
    ExitInstaller(kExitUnsupportedSystem);
  }
  if (st.fsRedirectionFailed) Fatal("Wow64DisableWow64FsRedirection() failed");
}

void CheckWindowsVersion(SetupState& st) {
  if (!(OsFamilyBit(CurrentOs()) & st.excludedSystems)) return;
  String name = OsNameW(CurrentOs(), kOsNameShort | kOsNameNoServicePack);
  ShowErrorBox(st, MessageWith(st, kMsgWindowsUnsupported, MessageArg::Text(name)));
  ExitInstaller(kExitUnsupportedSystem);
}

void CheckAdministrator(SetupState& st) {
  if (st.adminRequirement < 1 || st.adminRequirement > 3 || IsAdministrator()) return;
  if (st.adminRequirement == 1) {
    ShowErrorBox(st, MessageCopy(st, kMsgAdminRequired));
    ExitInstaller(kExitNotPermitted);
  }
  // Unasked (automatic mode) the run stops for want of the rights; a person
  // who answered Cancel cancelled.
  if (!AskOkCancel(st, MessageCopy(st, kMsgAdminWarning), MessageCopy(st, kMsgQuestionCaption)))
    ExitInstaller(BoxesAllowed(st) ? kExitCancelled : kExitNotPermitted);
}

void CheckMasterProduct(SetupState& st) {
  if (!HasFlag(st.ProductFlags, kFlagMasterProduct)) return;
  if (st.masterProductKey.IsEmpty()) st.masterProductKey = st.productName;
  if (st.masterProductName.IsEmpty()) st.masterProductName = st.productName;
  UninstallEntry entry;
  const bool installed = ReadUninstallEntry(WidePath(st.masterProductKey), entry) && entry.hasUninstallCommand;
  const bool intoMaster = st.defaultInstallDir.EqualsI("<master>");
  if (!installed || (intoMaster && entry.locationW.IsEmpty())) {
    ShowErrorBox(st, MessageWith(st, kMsgMasterMissing, MessageArg::Text(WidePath(st.masterProductName))));
    ExitInstaller(kExitFailed);
  }
  if (intoMaster) st.defaultInstallDir = PathFromWide(entry.locationW.TextW());
}

void TakeLock(SetupState& st) {
  if (!HasFlag(st.ProductFlags, kFlagSingleInstallerLock) || TakeSingleInstallerLock()) return;
  ShowErrorBox(st, MessageCopy(st, kMsgAnotherInstaller));
  ExitInstaller(kExitAnotherInstaller);
}

// ---- An earlier installation of the same product.

void FindEarlierInstallation(SetupState& st) {
  if (!HasFlag(st.ProductFlags, kFlagMakeUninstaller)) return;
  UninstallEntry entry;
  if (ReadUninstallEntry(WidePath(st.uninstallKeyName), entry)) {
    st.existingLocation = PathFromWide(entry.locationW.TextW());
    FromWide(entry.versionW.TextW(), entry.versionW.LengthW(), st.oldVersion, kCodePageAnsi, true);
    st.oldVersionWide = entry.versionW;
    st.earlierSharedFiles = SharedFilesFromWide(entry.sharedFilesW);
    st.earlierProductStartMenu = PathFromWide(entry.startMenuW.TextW());
  }
  RegistryValueName name;
  if (st.existingLocation.IsEmpty() && ParseRegistryValueText(st.installLocationValue, name)) {
    String locationW;
    if (ReadRegistryText(name.currentUser, name.keyW, name.valueW, locationW))
      st.existingLocation = PathFromWide(locationW.TextW());
  }
  if (HasFlag(st.ProductFlags2, kFlags2RecordInstallLocation)) RecordInstallLocationValue(st);
  st.isReinstall = !st.existingLocation.IsEmpty() && DirectoryExists(st.existingLocation.Text());
}

// ---- The pages before the directory.

typedef bool (InstallerPages::*TextPage)(SetupState&, const String&);

void ShowTextPages(SetupState& st, int firstMessage, const Vector<String>& texts, TextPage page) {
  String textW = MessageCopy(st, firstMessage);
  if (!textW.IsEmpty() && !(gPages->*page)(st, textW)) AbortInstallation();
  for (int32_t i = 0; i < texts.Count(); ++i) {
    const String& text = texts[i];
    if (text.IsEmpty()) continue;
    DecodeText(text.Data(), text.Length(), textW, kCodePageWindows1252);
    ReplacePlaceholdersW(st, textW);
    if (!textW.IsEmpty() && !(gPages->*page)(st, textW)) AbortInstallation();
  }
}

void RunPagesBeforeDirectory(SetupState& st) {
  if (HasFlag(st.ProductFlags, kFlagGreetingInAutomatic) ||
      (!st.automaticMode && !HasFlag(st.ProductFlags, kFlagNoGreeting))) {
    if (!gPages->Greeting(st)) ExitInstaller(kExitCancelled);
  }
  if (!st.packagePassword.IsEmpty() && !gPages->Password(st)) AbortInstallation();
  if (!st.automaticMode) {
    ShowTextPages(st, kMsgLanguageLicense, st.licenseTexts, &InstallerPages::License);
    ShowTextPages(st, kMsgLanguageReadme, st.readmeTexts, &InstallerPages::Readme);
  }
  if (!st.programsToClose.IsEmpty()) {
    CloseRunningPrograms(st);
    PumpMessagesFor(333);
    gPages->RepaintBackground(st);
  }
}

// ---- The start-menu group, the log and the folders.

// The group is a folder below the Programs folder: the links go there and the
// uninstaller removes it when it is empty.
bool IsSafeGroup(const String& group) {
  return CheckPackageName(group.Text(), group.Length(), NameUse::kFolder) == NameProblem::kNone;
}

void ChooseStartMenuGroup(SetupState& st) {
  // The package's group, or the one made of its publisher and product name.
  if (!IsSafeGroup(st.ProductStartMenu)) ReportCorruptPackage(st, kCorruptUnsafeName);
  // The earlier group comes from the uninstall key, which anybody may edit.
  if (st.isReinstall && !st.earlierProductStartMenu.IsEmpty() && IsSafeGroup(st.earlierProductStartMenu)) {
    st.ProductStartMenu = st.earlierProductStartMenu;
  } else if (!st.automaticMode && HasFlag(st.ProductFlags, kFlagShowStartMenu)) {
    // A typed group that leaves the Programs folder is asked for again.
    do {
      if (!gPages->StartMenu(st)) AbortInstallation();
    } while (!IsSafeGroup(st.ProductStartMenu));
  }
  PathToWide(st.ProductStartMenu.Text(), st.ProductStartMenuWide);
}

void CreateRestorePointStep(SetupState& st) {
  if (!HasFlag(st.ProductFlags2, kFlags2RestorePoint)) return;
  SetProgressMessage(st, kMsgProgressRestorePoint);
  LogText("Creating restore point...");
  // Product "Demo" with version "1.2" gives the description "Demo 1.2"; without a version the name
  // stands alone.
  String description = st.productName;
  if (!st.DisplayVersion.IsEmpty()) {
    description.AppendChar(' ');
    description.Append(st.DisplayVersion);
  }
  String errorText;
  if (CreateRestorePoint(st, description, errorText)) {
    LogOk();
    return;
  }
  LogTexts(kLogFailed, errorText, "\r\n\r\n");
  // The constant is a bit number, hence the shift. With the bit cleared, IntegrateProduct does not
  // try to end a restore point that was never begun. The installation itself goes on.
  st.ProductFlags2 &= ~uint32_t(1u << kFlags2RestorePoint);
}

void MakeFolder(const String& folder, const char* what) {
  // A failure is only logged and the sequence goes on.
  if (MakeDirectory(folder.Text())) return;
  LogTexts("Failed to create ", what, " folder \"", folder, "\": ", SystemErrorText(GetLastError()), "\r\n");
}

void PrepareFolders(SetupState& st) {
  SetProgressPosition(st, 1);
  st.uninstallDataDir = st.UninstallSubdir.IsEmpty() ? st.installDir : JoinPath(st.installDir.Text(), st.UninstallSubdir.Text());
  PathToWide(st.uninstallDataDir.Text(), st.uninstallDataDirWide);
  if (HasFlag(st.ProductFlags, kFlagGrantInstallDirRights)) GrantDirectoryRights(st, st.installDir);
  if (!st.UninstallSubdir.IsEmpty()) MakeFolder(st.uninstallDataDir, "uninstall data");
  if (!st.SharedPath.IsEmpty()) {
    MakeFolder(st.SharedPath, "shared");
    // Rights on the shared folder come with those on the installation folder,
    // never alone.
    if (HasFlag(st.ProductFlags, kFlagGrantInstallDirRights) && HasFlag(st.ProductFlags, kFlagGrantSharedRights))
      GrantDirectoryRights(st, st.SharedPath);
  }
  if (st.requiredSpace < 0) st.requiredSpace = RequiredSpace(st, ClusterSizeOf(st.installDirWide));
  if (HasFlag(st.ProductFlags, kFlagNoUninstallerOnRemovable) && IsRemovableInstallDrive(st.installDirWide))
    st.ProductFlags &= ~FlagMask(kFlagMakeUninstaller);
}

// ---- The work.

void RunBatchesBefore(SetupState& st) {
  RunBatch(st, kBatchPreInstall);
  if (st.isUpgrade) RunBatch(st, kBatchUpgrade);
  // With the flag set, the reinstall batch runs only over the same version; without it, over any
  // earlier installation. An upgrade without the flag therefore runs both the upgrade and the
  // reinstall batch.
  if (st.isReinstall && (st.isSameVersion || !HasFlag(st.ProductFlags2, kFlags2ReinstallBatchSameVersion)))
    RunBatch(st, kBatchReinstall);
}

// The archive's checksum, between the stages that announce it.
void CheckArchive(SetupState& st, const ArchiveBytes& archive) {
  // The wait comes before the new text, so the previous one stays readable for its minimum time.
  WaitStage(st);
  InstallationSink::ShowStageText(st, kMsgProgressChecking);
  SetProgressPosition(st, 21);
  // Verified before the conditional deletions and the unpacking, so a damaged archive is noticed
  // while the installed files are still as they were.
  if (int code = VerifyArchiveChecksum(st, archive)) ReportCorruptPackage(st, code);
  WaitStage(st);
  InstallationSink::ShowStageText(st, kMsgProgressSubtitle);
  SetProgressPosition(st, 26);
}

void InstallFiles(SetupState& st) {
  InstallationSink sink(st);
  SetProgressMessage(st, kMsgProgressPreparing);
  SetProgressPosition(st, 2);
  ArchiveBytes archive;
  LocateArchive(st, archive);
  CheckArchive(st, archive);

  if (!RunConditionalDeletions(st.deletions, st.installDir.Text(), false))
    ReportCorruptPackage(st, kCorruptDeletionDate);
  SetProgressPosition(st, 27);

  static UnpackThreads unpacker;
  if (int code = ExtractFiles(st, st.ProductFlags, archive, sink, &unpacker)) ReportCorruptPackage(st, code);
  BroadcastFontChangeIfNeeded(st);
}

// A stale restart-time move must not undo a file that was just installed.
void DropPendingMovesOfInstalledFiles(SetupState& st) {
  LowerPathSet installed;
  for (int32_t i = 0; i < st.installedPaths.Count(); ++i) AddToPathSet(installed, st.installedPaths[i].Text());
  CleanPendingRenames(installed, true);
}

void IntegrateProduct(SetupState& st) {
  SetProgressPosition(st, 91);
  DropPendingMovesOfInstalledFiles(st);
  SetProgressPosition(st, 92);
  if (HasFlag(st.ProductFlags, kFlagMakeUninstaller)) UpdateSharedFileCounts(st);
  SetProgressPosition(st, 93);
  RegisterComponents(st);

  WaitStage(st);
  SetProgressMessage(st, kMsgProgressShortcuts);
  SetProgressPosition(st, 95);
  CreateShortcuts(st);

  SetProgressPosition(st, 97);
  if (HasFlag(st.ProductFlags, kFlagBackgroundBitmap) && !st.backgroundBitmap.IsEmpty()) SaveBackgroundBitmap(st);
  WriteReadmeAndLicenseFiles(st);

  SetProgressMessage(st, kMsgProgressSubtitle);
  // Here the wait follows the message, which has just started a new stage, so this text itself is
  // held for the minimum time.
  WaitStage(st);
  SetProgressPosition(st, 98);
  WriteProductRegistry(st);
  AddFirewallExceptionsAndPath(st);

  SetProgressPosition(st, 99);
  if (HasFlag(st.ProductFlags, kFlagMakeUninstaller)) WriteUninstallerAndEntry(st);
  if (HasFlag(st.ProductFlags, kFlagRebootDat)) WriteRebootDat(st);

  WaitStage(st);
  SetProgressMessage(st, kMsgProgressFinishing);
  SetProgressPosition(st, 100);
  WriteUninstallData(st);

  RunBatch(st, kBatchPostInstall);
  const String& url = NotificationUrl(st);
  if (!url.IsEmpty()) gNotice->Start(st, url);

  RefreshShortcutDesktop(st);
  // The flag is still set only if CreateRestorePointStep succeeded, so begin and end stay paired.
  if (HasFlag(st.ProductFlags2, kFlags2RestorePoint) && !EndRestorePoint(st))
    LogText("Failed to commit restore point.\r\n");

  WaitStage(st);
  if (st.progressWindow) {
    DestroyWindow(static_cast<HWND>(st.progressWindow));
    // Once the pointer is null, later progress calls only pump messages and do not touch the
    // destroyed window.
    st.progressWindow = nullptr;
  }
  if (!st.runAfterInstall.IsEmpty()) LogTexts("Launch on exit: ", st.runAfterInstall, "\r\n");
}

// ---- The end.

[[noreturn]] void Finish(SetupState& st) {
  FinishInstallation(FailureSummary(), st.isReinstall, true, InstallLogUi{SummaryPage, FinalMessage, FinalQuestion});

  bool restart = false;
  switch (DecideRestart(st)) {
    case kNoRestart: break;
    case kRestartNow: restart = true; break;
    case kAskRestart:
      restart = AskPackageQuestion(st, MessageCopy(st, kMsgRestartQuestion), MessageCopy(st, kMsgQuestionCaption));
      break;
  }
  st.restartChosen = restart;

  RunBatch(st, kBatchInstallExit);
  // Only empty folders go; failures are of no interest here.
  if (!st.SharedPath.IsEmpty()) RemoveDirectoryPath(st.SharedPath.Text());
  // The data folder may lie inside installDir, so it goes first; a parent that still holds it
  // would not be empty.
  if (!st.uninstallDataDir.IsEmpty()) RemoveDirectoryPath(st.uninstallDataDir.Text());
  if (!st.installDir.IsEmpty()) RemoveDirectoryPath(st.installDir.Text());
  // Placed after the removals, which still need the paths as the installation saw them, and before
  // the launches, which run with the normal redirection again.
  RestoreFsRedirection(st);

  if (restart)
    RestartComputer();
  else
    LaunchAfterInstallation(st);
  // A deployment tool must not take an installation with failures for a
  // completed one.
  ExitInstaller(FailureSummary().IsEmpty() ? kExitInstalled : kExitFailed);
}

}  // namespace

void RunInstallation(InstallerPages& pages, CompletionNotice& notice) {
  SetupState& st = gSetup;
  gPages = &pages;
  gNotice = &notice;
  CheckEngineImage(st);

  ChooseLanguage(st);
  CheckBitness(st);
  CheckWindowsVersion(st);
  CheckAdministrator(st);
  CheckMasterProduct(st);
  TakeLock(st);
  FindEarlierInstallation(st);
  RunPagesBeforeDirectory(st);

  ChooseInstallationDirectory(st, pages);
  ChooseStartMenuGroup(st);

  if (HasFlag(st.ProductFlags, kFlagShowProgress)) gPages->CreateProgressWindow(st);
  OpenInstallLog();
  if (st.backgroundWindowError)
    LogFormat("No background window (error %u); installing without it\r\n", unsigned(st.backgroundWindowError));
  CreateRestorePointStep(st);
  PrepareFolders(st);
  RunBatchesBefore(st);
  InstallFiles(st);
  IntegrateProduct(st);
  Finish(st);
}
