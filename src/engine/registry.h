// The product's registry data at installation: its own key, the package's
// registry lines and its file associations. Failures go to the failure
// summary; the installation goes on.
#pragma once
#include "core/string.h"

struct SetupState;

void WriteProductRegistry(SetupState& state);

// The parts, in the order WriteProductRegistry runs them.
void CreateProductKey(SetupState& state);
void ApplyRegistryLines(SetupState& state, const String& lines);
// Appends each association's record to state.associationRecords.
void RegisterFileAssociations(SetupState& state);

// The access of the registry lines and the product key: the 64-bit view for
// a 64-bit product.
uint32_t ProductRegistryAccess(const SetupState& state);
