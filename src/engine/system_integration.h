// Firewall, Path, fonts, directory rights and the restore point.
#pragma once
#include "core/string.h"

struct SetupState;

bool CreateRestorePoint(SetupState& state, const String& description, String& errorText);
bool EndRestorePoint(SetupState& state);
void GrantDirectoryRights(SetupState& state, const String& directory);
void BroadcastFontChangeIfNeeded(SetupState& state);
void AddFirewallExceptionsAndPath(SetupState& state);
