// Firewall, Path, fonts, directory rights and the restore point. Every
// outcome goes to the installation log; none stops the installation.
#pragma once
#include "core/string.h"
#include "core/vector.h"

struct SetupState;

// Begins a System Restore point; false gives the reason for the log.
bool CreateRestorePoint(SetupState& state, const String& description, String& errorText);
// Ends the restore point begun by CreateRestorePoint; false when that failed.
bool EndRestorePoint(SetupState& state);
// Ends a restore point still open when the installation ends early.
void EndOpenRestorePoint(SetupState& state);
// Makes `directory` the current user's and grants Everyone full, inherited
// access; logs the outcome.
void GrantDirectoryRights(SetupState& state, const String& directory);
// Tells the top-level windows when the file rules installed a font.
void BroadcastFontChangeIfNeeded(SetupState& state);
// The package's firewall lines, then the installation folder into the Path
// when the product asks for it.
void AddFirewallExceptionsAndPath(SetupState& state);

// The uninstallation's side.
// Removes the fonts of `productFonts` (asking first when the product says so);
// answers how many were removed.
int RemoveFonts(SetupState& state, const String& productFonts);
// Removes the port and program exceptions of the record's firewall lines.
void RemoveFirewallExceptions(SetupState& state, const Vector<String>& lines);
// Takes `folder` (an 8-bit path, in the bar form when it needs UTF-8) out of
// the system Path.
void RemoveFromPath(const String& folder);
