#include "crash/crash_filter.h"

// The crash report and its dialog are not built yet; until then an unhandled
// exception takes the system's default road.
void InstallCrashFilter() {}
