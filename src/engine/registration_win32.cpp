// Registration arrives with its own work; until then nothing is registered.
#include "engine/registration.h"

void UpdateSharedFileCounts(SetupState&) {}
void RegisterComponents(SetupState&) {}
void ReleaseSharedFiles(SetupState&, const String&) {}
void RemoveInstallerPackages(SetupState&, Vector<String>&) {}
void RemoveDrivers(const Vector<String>&) {}
