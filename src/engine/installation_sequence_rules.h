// The decisions of the installation sequence that need no system: the kind
// of an earlier installation, the required disk space, the checks of a chosen
// installation directory (over a system interface), the registry texts of the
// package, program matching and the restart choice. The sequence itself
// (installation_sequence_win32.cpp) runs them against the real machine.
#pragma once
#include "core/string.h"
#include "engine/messages.h"
#include "package/settings_records.h"

struct SetupState;

// ---- Earlier installation -----------------------------------------------------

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

// ---- Disk space -----------------------------------------------------------------

// The uninstaller image, each file of the header's size list rounded up to the
// cluster (4096 when `clusterSize` is 0), and extraSpace.
int64_t RequiredSpace(const SetupState& state, uint32_t clusterSize);

// ---- Registry texts of the package ----------------------------------------------

// "HKLM\key path\value" or "HKCU\..." (with case), split at the last backslash.
struct RegistryValueName {
  bool currentUser = false;
  String keyW;    // UTF-16
  String valueW;  // UTF-16; may be empty (the key's default value)
};
bool IsRegistryValueText(const String& text);
bool ParseRegistryValueText(const String& text, RegistryValueName& out);

// ---- Installation directory --------------------------------------------------------

// What the directory checks ask of the machine and the user. Paths are UTF-16.
class DirectorySystem {
 public:
  virtual ~DirectorySystem() {}
  virtual bool DriveExists(wchar16 letter) = 0;
  virtual bool IsNetworkDrive(wchar16 letter) = 0;
  // Readable volume information without the read-only mark.
  virtual bool VolumeWritable(const String& rootW) = 0;
  virtual bool IsRemovableDrive(const String& rootW) = 0;
  virtual uint32_t ClusterSize(const String& rootW) = 0;  // 0 when unknown
  virtual bool FreeSpace(const String& rootW, int64_t& freeBytes) = 0;
  virtual String ProgramFilesW() = 0;
  virtual String LongPathW(const String& pathW) = 0;  // unchanged when unknown
  virtual bool DirectoryExists(const String& pathW) = 0;
  // With every missing parent; on failure the system's error text.
  virtual bool MakeDirectory(const String& pathW, String& errorTextW) = 0;
  // Creates and deletes a temporary file in the folder.
  virtual bool CanCreateFileIn(const String& pathW) = 0;
  virtual void ShowError(const String& textW) = 0;
  virtual bool AskYesNo(const String& textW, const String& captionW) = 0;
};

// Same folder: trimmed, long form, without a trailing backslash, ignoring case.
bool SameFolder(const String& aW, const String& bW, DirectorySystem& system);
// The drive root of a path: "X:\" or "\\server\share\"; empty otherwise.
String DriveRootW(const String& pathW);

// Checks 2 to 12 of a typed directory (already trimmed, not empty). Shows
// what it refuses and answers whether the directory is accepted; computes
// state.requiredSpace on the way when the path has a drive.
bool CheckChosenDirectory(SetupState& state, const String& pathW, DirectorySystem& system);

// ---- Programs to close ----------------------------------------------------------------

// "*text": the name contains text, ignoring case; otherwise equal, with case.
bool NamePatternMatches(const String& pattern, const String& name);
// Both patterns that are given match; a record without patterns never does.
bool ProgramMatchesWindow(const ProgramToClose& record, const String& windowClass, const String& windowTitle);

// ---- End of the installation -------------------------------------------------------

// The completion address by the installation kind (may be empty).
const String& NotificationUrl(const SetupState& state);

enum RestartChoice : int { kNoRestart, kRestartNow, kAskRestart };
// kFlagRestartNeeded asks for a restart: at once in automatic mode unless
// kFlagAskRestartInAutomatic is set, else by the user's answer to
// kMsgRestartQuestion.
RestartChoice DecideRestart(const SetupState& state);
