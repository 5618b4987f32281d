// Component registration: shared-file counts, COM servers, type libraries,
// drivers, installer packages and control-panel applets.
#pragma once
#include "core/string.h"

struct SetupState;

void UpdateSharedFileCounts(SetupState& state);
void RegisterComponents(SetupState& state);
