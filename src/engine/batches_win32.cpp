// Batches arrive with their own work; until then none runs.
#include "engine/batches.h"

void RunBatch(SetupState&, BatchKind) {}
