#include "package/package_hooks.h"

// The host has no file-system redirection and no windows.
bool SystemDisableFsRedirection(SetupState&) { return true; }
void SystemPumpMessages() {}
