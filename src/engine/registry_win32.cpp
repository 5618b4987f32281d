// The registry lines arrive with their own work; until then none is written.
#include "engine/registry.h"

void WriteProductRegistry(SetupState&) {}
