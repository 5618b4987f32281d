// The installation directory: the space the package needs on its drive, the
// checks of a chosen directory (over a system interface, so that they run
// without Windows), and (Windows) the directory chosen on the real machine.
#pragma once
#include "core/string.h"

struct SetupState;
class InstallerPages;

// The uninstaller image, each file of the header's size list rounded up to the
// cluster (4096 when `clusterSize` is 0), and extraSpace.
int64_t RequiredSpace(const SetupState& state, uint32_t clusterSize);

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

// The checks of a typed directory (already trimmed, not empty), in this
// order: a valid absolute path, an existing drive, no network folder under
// kFlagRefuseNetworkDir, no drive root, not Program Files itself, a writable
// volume (and no removable one under kFlagRefuseRemovableDir), enough free
// space or the user's consent, the confirmation under kFlagConfirmInstallDir,
// then the folder made and a file creatable in it. Shows what it refuses and
// answers whether the directory is accepted; computes state.requiredSpace on
// the way when the path has a drive.
bool CheckChosenDirectory(SetupState& state, const String& pathW, DirectorySystem& system);

// ---- Windows ----

// The checks of a chosen directory against the running system.
DirectorySystem& SystemDirectorySystem();
// Root of the installation drive ("C:\"): removable or CD-ROM.
bool IsRemovableInstallDrive(const String& pathW);
uint32_t ClusterSizeOf(const String& pathW);

// The installation directory from the registry, the earlier
// installation or the ChooseDir loop; afterwards installDir and
// installDirWide agree.
void ChooseInstallationDirectory(SetupState& state, InstallerPages& pages);
