// The folders an uninstallation removes: the recorded ones (when empty), the
// start-menu folder, the shared folder and, when the product asks for it,
// the whole installation folder tree.
#pragma once
#include "core/string.h"
#include "core/vector.h"

struct SetupState;

// True when `folderW` may not be deleted as a tree: a drive root or shorter,
// or one of `guardedW` or an ancestor of one (UTF-16, compared ignoring case
// and a trailing backslash). Portable, so that the rule has host tests.
bool RefusesTreeDeletion(const String& folderW, const Vector<String>& guardedW);

// ---- Windows ----

// The "~" items, longest first: each removed when empty, then its parents
// while they go, never the installation folder.
void RemoveRecordedFolders(SetupState& state, Vector<String>& folders);
// ProductStartMenu below the user's (or, with ShortcutMode 1, the
// all-users') programs folder, and its empty parents below that folder.
void RemoveStartMenuFolder(SetupState& state, const String& name);
// The installation folder with everything in it, unless it is or holds a
// folder of Windows or of the users.
void DeleteInstallTree(SetupState& state);
