// Placeholders of the steps still to come, in the order the sequence calls
// them. Each body is replaced when its piece lands.
#include "engine/later_steps.h"

bool ShowLanguagePage(SetupState&) { return true; }
void RepaintBackgroundWindow(SetupState&) {}
bool ShowGreetingPage(SetupState&) { return true; }
// Until the password dialog exists, nobody can give the password: a
// protected package is refused rather than installed unasked.
bool AskPackagePassword(SetupState&) { return false; }
bool ShowLicensePage(SetupState&, const String&) { return true; }
bool ShowReadmePage(SetupState&, const String&) { return true; }
PageAnswer ShowChooseDirPage(SetupState&, String&) { return kPageMissing; }
bool ShowStartMenuPage(SetupState&) { return true; }
void ShowSummaryPage(SetupState&) {}
void CreateProgressWindow(SetupState&) {}

void RemovePriorVersion(SetupState&) {}
void RecordInstallLocationValue(SetupState&) {}

bool CreateRestorePoint(SetupState&, const String&, String& errorText) {
  errorText = "System Restore is not available.";
  return false;
}
bool EndRestorePoint(SetupState&) { return false; }
void GrantDirectoryRights(SetupState&, const String&) {}
void RunBatch(SetupState&, BatchKind) {}
void BroadcastFontChangeIfNeeded(SetupState&) {}
void UpdateSharedFileCounts(SetupState&) {}
void RegisterComponents(SetupState&) {}
void CreateShortcuts(SetupState&) {}
void SaveBackgroundBitmap(SetupState&) {}
void WriteReadmeAndLicenseFiles(SetupState&) {}
void WriteProductRegistry(SetupState&) {}
void AddFirewallExceptionsAndPath(SetupState&) {}
void WriteUninstallerAndEntry(SetupState&) {}
void WriteRebootDat(SetupState&) {}
void WriteUninstallData(SetupState&) {}
void StartCompletionNotification(SetupState&, const String&) {}
void RefreshShortcutDesktop(SetupState&) {}

void WaitForNotificationWorker() {}
void RemoveTemporaryFirewallEntry() {}
