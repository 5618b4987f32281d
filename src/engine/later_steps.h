// The steps of the installation whose pieces arrive with later work: wizard
// pages, dialogs, batches, registry, shortcuts, registration, the uninstall
// record, the notification, the restore point and directory rights. Each is
// called at its place in the sequence; until its piece exists it does
// nothing, and a page or dialog counts as "go on".
#pragma once
#include "core/string.h"

struct SetupState;

// ---- Pages and dialogs (true: go on; false: Cancel) ----
bool ShowLanguagePage(SetupState& state);
void RepaintBackgroundWindow(SetupState& state);
bool ShowGreetingPage(SetupState& state);
bool AskPackagePassword(SetupState& state);
bool ShowLicensePage(SetupState& state, const String& textW);
bool ShowReadmePage(SetupState& state, const String& textW);
// The ChooseDir page with `directoryW`, which receives the typed text.
enum PageAnswer : int { kPageCancel, kPageNext, kPageMissing };
PageAnswer ShowChooseDirPage(SetupState& state, String& directoryW);
bool ShowStartMenuPage(SetupState& state);
void ShowSummaryPage(SetupState& state);
void CreateProgressWindow(SetupState& state);

// ---- Earlier installation ----
// The MustUninstall road; ends the process unless the earlier version is
// recent enough.
void RemovePriorVersion(SetupState& state);
// The install-location value as an uninstall item (kind 2).
void RecordInstallLocationValue(SetupState& state);

// ---- Integration ----
bool CreateRestorePoint(SetupState& state, const String& description, String& errorText);
bool EndRestorePoint(SetupState& state);
void GrantDirectoryRights(SetupState& state, const String& directory);
enum BatchKind : int { kBatchPreInstall, kBatchUpgrade, kBatchReinstall, kBatchPostInstall, kBatchInstallExit };
void RunBatch(SetupState& state, BatchKind kind);
void BroadcastFontChangeIfNeeded(SetupState& state);
void UpdateSharedFileCounts(SetupState& state);
void RegisterComponents(SetupState& state);
void CreateShortcuts(SetupState& state);
void SaveBackgroundBitmap(SetupState& state);
void WriteReadmeAndLicenseFiles(SetupState& state);
void WriteProductRegistry(SetupState& state);
void AddFirewallExceptionsAndPath(SetupState& state);
void WriteUninstallerAndEntry(SetupState& state);
void WriteRebootDat(SetupState& state);
void WriteUninstallData(SetupState& state);
void StartCompletionNotification(SetupState& state, const String& url);
void RefreshShortcutDesktop(SetupState& state);

// ---- Exit routine ----
void WaitForNotificationWorker();
void RemoveTemporaryFirewallEntry();
