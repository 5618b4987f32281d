#include "package/write_installed_file.h"

// The restart-time replacement belongs to the reboot-time file operations;
// until they arrive, a file in use cannot be handed over.
bool ReplaceAtRestart(SetupState&, const char*, const uint8_t*, int64_t, String&) { return false; }
