// An earlier installation of the product: what kind it is against the
// package's version, the question about it, and (Windows) its entry under the
// system's Uninstall key.
#pragma once
#include "core/string.h"
#include "engine/messages.h"

struct SetupState;

// Message numbers of the earlier-installation question, also the kinds.
enum EarlierKind : int {
  kEarlierFound = kMsgEarlierInstallFound,
  kEarlierSame = kMsgEarlierInstallSame,
  kEarlierOlder = kMsgEarlierInstallOlder,
  kEarlierNewer = kMsgEarlierInstallNewer,
};

// kEarlierFound unless kFlagCompareVersions is set and both versions are
// known; then the installed version against the package's: kEarlierSame,
// kEarlierOlder or kEarlierNewer.
int EarlierInstallKind(uint64_t productFlags, const String& oldVersion, const String& displayVersion);
// Sets isSameVersion / isUpgrade / isDowngrade for the kind.
void ApplyEarlierInstallKind(SetupState& state, int kind);
// The question: message `kind`, CR LF, the folder, CR LF CR LF,
// kMsgEarlierInstallQuestion (UTF-16).
String EarlierInstallQuestion(SetupState& state, int kind);
// kFlagWarnEarlierInstall with a known earlier version, unless that version is at
// least upgradeWarningVersion.
bool WarnsAboutEarlierVersion(const SetupState& state);

// ---- Windows ----

// A product's entry under the system's Uninstall key of HKEY_LOCAL_MACHINE.
struct UninstallEntry {
  bool hasUninstallCommand = false;  // UninstallString or QuietUninstallString
  String uninstallCommandW;          // QuietUninstallString, else UninstallString
  String locationW;                  // InstallLocation
  String versionW;                   // DisplayVersion
  String sharedFilesW;
  String startMenuW;                 // ProductStartMenu
};
// False when the entry does not exist.
bool ReadUninstallEntry(const String& keyNameW, UninstallEntry& entry);
