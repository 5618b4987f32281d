#include "engine/installation_sequence.h"

#include "engine/exit.h"
#include "engine/setup_state.h"
#include "package/open_package.h"

// The steps after the package check are not built yet: the engine stops
// where the installation would begin, as a refused installation does.
void RunInstallation() {
  CheckEngineImage(gSetup);
  ExitInstaller(1);
}
