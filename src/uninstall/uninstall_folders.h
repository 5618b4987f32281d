// The folders an uninstallation removes: the recorded ones (when empty), the
// start-menu folder, the shared folder and, when the product asks for it and
// the installation made it, the whole installation folder tree.
#pragma once
#include "core/string.h"
#include "core/vector.h"

struct SetupState;

// True when `folderW` may not be deleted as a tree: a drive root or shorter,
// or one of `guardedW` or an ancestor of one (UTF-16, compared ignoring case
// and a trailing backslash). Portable, so that the rule has host tests.
bool RefusesTreeDeletion(const String& folderW, const Vector<String>& guardedW);

// ---- Windows ----
// The installation folder is state.installDirWide in canonical form;
// `guardedW` is KnownFoldersW(): nothing that holds one of them is ever
// deleted or removed.

// The "~" items, which name the folders the installation made, longest
// first: each removed when empty, its desktop.ini and thumbs.db first; never
// the installation folder, a folder of Windows or the users, or a parent the
// record does not name. What stays is recorded again for a later run, the
// installation folder too (that the installation made it is what allows the
// tree deletion). Recorded folders above the installation folder are kept
// in the state for the self-removal, which can remove them once the
// installation folder is gone. True when the installation folder is among
// the items: the installation made it.
bool RemoveRecordedFolders(SetupState& state, Vector<String>& folders, const Vector<String>& guardedW);
// ProductStartMenu below the user's (or, with ShortcutMode 1, the
// all-users') programs folder, and its empty parents below that folder.
void RemoveStartMenuFolder(SetupState& state, const String& name);
// The installation folder with everything in it, unless it is or holds a
// folder of Windows or of the users.
void DeleteInstallTree(SetupState& state, const Vector<String>& guardedW);
// The self-removal's folders: the topmost folder to remove and, below it,
// the path to the uninstall data folder; each gets an "rd" line, deepest
// first. The topmost is the highest recorded folder above the installation
// folder, else the installation folder itself.
void SelfRemovalFolders(const SetupState& state, String& topW, String& belowW);
