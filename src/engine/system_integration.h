// Firewall, Path, fonts, directory rights and the restore point.
#pragma once
#include "core/string.h"
#include "core/vector.h"

struct SetupState;

bool CreateRestorePoint(SetupState& state, const String& description, String& errorText);
bool EndRestorePoint(SetupState& state);
void GrantDirectoryRights(SetupState& state, const String& directory);
void BroadcastFontChangeIfNeeded(SetupState& state);
void AddFirewallExceptionsAndPath(SetupState& state);

// The uninstallation's side.
// Removes the fonts of `productFonts` (asking first when the product says so);
// answers how many were removed.
int RemoveFonts(SetupState& state, const String& productFonts);
// Removes the port and program exceptions of the record's firewall lines.
void RemoveFirewallExceptions(SetupState& state, const Vector<String>& lines);
// Takes `folder` out of the system Path.
void RemoveFromPath(const String& folder);
