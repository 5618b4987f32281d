// Registration arrives with its own work; until then nothing is registered.
#include "engine/registration.h"

void UpdateSharedFileCounts(SetupState&) {}
void RegisterComponents(SetupState&) {}
