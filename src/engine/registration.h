// Component registration: shared-file counts, COM servers, type libraries,
// drivers, installer packages and control-panel applets.
#pragma once
#include "core/string.h"
#include "core/vector.h"

struct SetupState;

void UpdateSharedFileCounts(SetupState& state);
void RegisterComponents(SetupState& state);

// The uninstallation's side. Failures go to the failure summary (AddFailure).
// Lowers the SharedDLLs counts of the quoted, marked paths of `sharedFiles`
// and deletes (and unregisters) the files no other product holds.
void ReleaseSharedFiles(SetupState& state, const String& sharedFiles);
// Uninstalls each "\"path\",level" package; the lines that failed stay in
// `msiLines`, for the rewritten record.
void RemoveInstallerPackages(SetupState& state, Vector<String>& msiLines);
// Removes the OEM driver files recorded at installation.
void RemoveDrivers(const Vector<String>& infLines);
