// Shortcuts and the documents written beside them.
#pragma once
#include "core/string.h"

struct SetupState;

void CreateShortcuts(SetupState& state);
void SaveBackgroundBitmap(SetupState& state);
void WriteReadmeAndLicenseFiles(SetupState& state);
void RefreshShortcutDesktop(SetupState& state);
