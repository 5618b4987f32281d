#include "core/fatal.h"
#include "engine/open_package.h"

// The engine runs on Windows only; the host build has no executable of its
// own to read a package from.
void OpenPackage(SetupState&, LoadSystem&) { Fatal("%s", "OpenPackage: Windows only"); }
void CheckEngineImage(SetupState&) { Fatal("%s", "CheckEngineImage: Windows only"); }
void LocateArchive(SetupState&, const uint8_t*&, size_t&) { Fatal("%s", "LocateArchive: Windows only"); }
