// An earlier version that must go first, and the install-location value.
#pragma once
#include "core/string.h"

struct SetupState;

// Ends the process unless the earlier version is recent enough.
void RemovePriorVersion(SetupState& state);
// The install-location value as an uninstall item (kUninstallRegistry).
void RecordInstallLocationValue(SetupState& state);
