// The batches of an installation, run in the command interpreter.
#pragma once
#include "core/string.h"

struct SetupState;

enum BatchKind : int { kBatchPreInstall, kBatchUpgrade, kBatchReinstall, kBatchPostInstall, kBatchInstallExit };
void RunBatch(SetupState& state, BatchKind kind);
