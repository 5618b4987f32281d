// The product's registry lines and file associations.
#pragma once
#include "core/string.h"

struct SetupState;

void WriteProductRegistry(SetupState& state);
