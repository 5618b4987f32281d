#include "uninstall/prior_version.h"

#include "engine/file_rules.h"
#include "engine/setup_state.h"

// Removing an earlier version first arrives with the uninstaller.
void RemovePriorVersion(SetupState&) {}

// The value that receives the installation folder goes with the product.
void RecordInstallLocationValue(SetupState& state) {
  if (state.installLocationValue.IsEmpty()) return;
  RecordForUninstall(state, state.installLocationValue, kUninstallRegistry);
}
