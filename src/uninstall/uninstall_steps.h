// The parts of the uninstall procedure that live in files of their own.
#pragma once
#include "core/string.h"
#include "core/vector.h"

struct SetupState;
struct AssociationEntry;

// The [Associations] lines: backups written back, the installation's keys removed.
void RestoreAssociations(SetupState& state, const Vector<AssociationEntry>& associations);

// The [Registry] lines: "\ROOT\key\value" values deleted (32-bit view).
void DeleteRegistryValues(const Vector<String>& lines);
// HKLM\Software\<productKey> and the same in every profile, with the
// parents it leaves empty; `access` selects the view. A key that is not the
// product's own (CheckProductKey) is left alone.
void DeleteProductRegistry(const String& productKey, uint32_t access);
// The package's registry lines again: keys that are empty go, values that
// are not marked to keep go.
void UndoRegistryLines(const Vector<String>& lines, uint32_t access);
