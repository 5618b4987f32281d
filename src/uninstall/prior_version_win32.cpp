// These arrive with the uninstaller.
#include "uninstall/prior_version.h"

void RemovePriorVersion(SetupState&) {}
void RecordInstallLocationValue(SetupState&) {}
