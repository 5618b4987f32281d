// The machine as the installation sequence meets it (Windows): rights, the
// registry entries of installed products, running programs, folders and the
// launches at the end.
#pragma once
#include "core/string.h"

struct SetupState;
class DirectorySystem;
class InstallerPages;

// Membership of the local Administrators group; true when it cannot be told.
bool IsAdministrator();

// A text value (REG_SZ or REG_EXPAND_SZ) of HKEY_CURRENT_USER or
// HKEY_LOCAL_MACHINE, opened for reading only.
bool ReadRegistryText(bool currentUser, const String& keyW, const String& valueW, String& textW);

// A product's entry under the system's Uninstall key of HKEY_LOCAL_MACHINE.
struct UninstallEntry {
  bool hasUninstallCommand = false;  // UninstallString or QuietUninstallString
  String locationW;                  // InstallLocation
  String versionW;                   // DisplayVersion
  String sharedFilesW;
  String startMenuW;                 // ProductStartMenu
};
// False when the entry does not exist.
bool ReadUninstallEntry(const String& keyNameW, UninstallEntry& entry);

// Closes or asks about the top-level windows of the programs-to-close list,
// then keeps only the records meant for uninstallation.
void CloseRunningPrograms(SetupState& state);
// The class name and title of a window (an HWND) as the programs-to-close
// records are matched against them.
void ReadWindowClassAndTitle(void* window, String& windowClass, String& windowTitle);
// Pumps messages for `milliseconds`.
void PumpMessagesFor(uint32_t milliseconds);

// The checks of a chosen directory against the running system.
DirectorySystem& SystemDirectorySystem();
// Root of the installation drive ("C:\"): removable or CD-ROM.
bool IsRemovableInstallDrive(const String& pathW);
uint32_t ClusterSizeOf(const String& pathW);

// Switches the file-system redirection back on (64-bit product).
void RestoreFsRedirection(SetupState& state);
// The launches of a finished installation, with their failure lines in
// Install.LOG.
void LaunchAfterInstallation(SetupState& state);

// The installation directory from the registry, the earlier
// installation or the ChooseDir loop; afterwards installDir and
// installDirWide agree.
void ChooseInstallationDirectory(SetupState& state, InstallerPages& pages);
