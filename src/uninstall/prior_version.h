// An earlier version that must go first, and the install-location value.
#pragma once
#include "core/string.h"

class InstallerPages;
struct SetupState;

// The package makes an uninstaller and wants an earlier installation removed
// first, there is one, and it is older than uninstallFirstVersion (any
// version is, when that is empty).
bool MustRemovePriorVersion(const SetupState& state);
// The batch that removes the earlier version and then starts this installer
// again: the uninstall command; a wait of up to two minutes while the
// earlier uninstaller's removal of itself (`selfRemovalPath`) is still at
// work, whose deletions would meet this installer's new folders and files;
// the installer's command line and the batch's deletion of itself. Each line
// ends in CR LF (8-bit texts).
String PriorVersionScript(const String& uninstallCommand, const String& selfRemovalPath, const String& commandLine,
                          const String& batchPath);

// Returns when nothing must go first. Otherwise the MustUninstall prompt is
// shown (automatic mode ends here); Uninstall starts "utrri.bat", which runs
// the earlier uninstaller and then this installer with its command line, and
// every answer ends the process with exit code 1.
void RemovePriorVersion(SetupState& state, InstallerPages& pages);
// The install-location value as an uninstall item (kUninstallRegistry).
void RecordInstallLocationValue(SetupState& state);
