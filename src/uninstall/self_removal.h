// The uninstaller's removal of itself: it cannot delete its own file while it
// runs, so a batch in the temporary folder waits for the file to go, then
// removes the uninstall data folder and the installation folder when they are
// empty, and last itself. The file it deletes is the product's uninstaller,
// the one its record names in the uninstall data folder: an installer
// started with /u: to remove the product is not the product's to delete.
#pragma once
#include "core/string.h"

struct SetupState;

// The batch's name in the temporary folder.
extern const char16_t kSelfRemovalBatchName[];

// The batch's text in UTF-8 ("?" for what cannot be converted), after an
// "@chcp 65001>nul" line. `exeW` is the uninstaller to delete, waiting until
// it can be; empty: none. `subdirW` is the uninstall subfolder's name within
// the installation folder; it and each of its parents, deepest first, get an
// "rd" line (at most 50), none when it is empty. All texts UTF-16.
// `shortForm` (may be null) gives a path's short form, used for a path
// beyond ASCII when that form is ASCII.
typedef String (*PathForm)(const String& pathW);
String SelfRemovalScript(const String& exeW, const String& installDirW, const String& subdirW,
                         const String& batchW, PathForm shortForm = nullptr);

// The uninstaller the batch may delete: `recordedW` when it names a file
// directly in `dataDirW`, else empty. Both are canonical paths; case is
// ignored.
String OwnUninstallerW(const String& recordedW, const String& dataDirW);

// The program of the uninstall command line of the product's entry `keyName`,
// read before the uninstallation deletes the entry; empty without one.
String RecordedUninstallerW(const String& keyName);

// After a successful uninstallation: writes "delunins.bat" into the
// temporary folder for the recorded uninstaller (when it is the product's,
// see OwnUninstallerW), state.installDirWide and state.UninstallSubdir, and
// starts it hidden. A file that cannot be written is not reported; the
// uninstaller then simply stays.
void StartSelfRemoval(SetupState& state, const String& recordedUninstallerW);
