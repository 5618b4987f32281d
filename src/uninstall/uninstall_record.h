// The uninstall record: the uninstaller, its entry, Reboot.dat and
// Uninstall.DAT.
#pragma once
#include "core/string.h"

struct SetupState;

void WriteUninstallerAndEntry(SetupState& state);
void WriteRebootDat(SetupState& state);
void WriteUninstallData(SetupState& state);
