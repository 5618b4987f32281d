// The record arrives with the uninstaller; until then none is written.
#include "uninstall/uninstall_record.h"

void WriteUninstallerAndEntry(SetupState&) {}
void WriteRebootDat(SetupState&) {}
void WriteUninstallData(SetupState&) {}
