// The machine's Path: the installation folder is added once at installation
// and taken out again at uninstallation. The edits are plain text work over
// the value (UTF-16), ignoring case; the registry part is Windows only.
#pragma once
#include "core/string.h"

// Appends `folderW` (after a ";" when the value does not end with one) unless
// the value already holds "folder;" or ends with the folder. An empty value
// stays empty: a Path that is not there is not made. True when it changed.
bool AddPathEntry(String& valueW, const String& folderW);
// Cuts out "folder;", or else a final folder and then a ";" before it. True
// when it changed.
bool RemovePathEntry(String& valueW, const String& folderW);

// The same edits on the system's Path value; nothing happens when the key
// cannot be opened or the value is missing or empty. No one is told: the
// value counts for programs started after the next sign-in.
void AddToPath(const String& folderW);
void RemoveFromPathW(const String& folderW);
