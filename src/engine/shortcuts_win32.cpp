// Shortcuts arrive with their own work; until then none is made.
#include "engine/shortcuts.h"

void CreateShortcuts(SetupState&) {}
void SaveBackgroundBitmap(SetupState&) {}
void WriteReadmeAndLicenseFiles(SetupState&) {}
void RefreshShortcutDesktop(SetupState&) {}
