// The uninstaller's removal of itself: it cannot delete its own file while it
// runs, so a batch in the temporary folder waits for the file to go, then
// removes the uninstall data folder and the installation folder when they are
// empty, and last itself.
#pragma once
#include "core/string.h"

struct SetupState;

// The batch's text in UTF-8 ("?" for what cannot be converted), after an
// "@chcp 65001>nul" line. `subdirW` is the uninstall subfolder's name within
// the installation folder; it and each of its parents, deepest first, get an
// "rd" line (at most 50), none when it is empty. All texts UTF-16.
// `shortForm` (may be null) gives a path's short form, used for a path
// beyond ASCII when that form is ASCII.
typedef String (*PathForm)(const String& pathW);
String SelfRemovalScript(const String& exeW, const String& installDirW, const String& subdirW,
                         const String& batchW, PathForm shortForm = nullptr);

// After a successful uninstallation: writes "delunins.bat" into the
// temporary folder for the running executable, state.installDirWide and
// state.UninstallSubdir, and starts it hidden. A file that cannot be written
// is not reported; the uninstaller then simply stays.
void StartSelfRemoval(SetupState& state);
