// The package's programs to close: which windows a record names, and
// (Windows) closing or asking about them before the files are written.
#pragma once
#include "core/string.h"
#include "package/settings_records.h"

struct SetupState;

// "*text": the name contains text, ignoring case; otherwise equal, with case.
bool NamePatternMatches(const String& pattern, const String& name);
// Both patterns that are given match; a record without patterns never does.
bool ProgramMatchesWindow(const ProgramToClose& record, const String& windowClass, const String& windowTitle);

// ---- Windows ----

// Closes or asks about the top-level windows of the programs-to-close list,
// then keeps only the records meant for uninstallation.
void CloseRunningPrograms(SetupState& state);
// The class name and title of a window (an HWND) as the programs-to-close
// records are matched against them.
void ReadWindowClassAndTitle(void* window, String& windowClass, String& windowTitle);
