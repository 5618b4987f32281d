#include "core/fatal.h"
#include "package/open_package.h"

// The engine runs on Windows only; the host build has no executable of its
// own to read a package from.
void OpenPackage(SetupState&) { Fatal("%s", "OpenPackage: Windows only"); }
void CheckEngineImage(SetupState&) { Fatal("%s", "CheckEngineImage: Windows only"); }
void LocateArchive(SetupState&, ExtractionSink&, const uint8_t*&, size_t&) { Fatal("%s", "LocateArchive: Windows only"); }
