// What the registration files share: the system's own programs run hidden.
#pragma once
#include <windows.h>

#include "core/string.h"

// Runs the system directory's `program` with the command line `commandW`,
// hidden, in the system directory, and waits for it, keeping the windows
// answering. The program goes by full path: a bare name could pick up a planted copy. The exit
// code; 0x80000000 when the process cannot be created, 0x80000001 when its
// exit code cannot be read.
uint32_t RunSystemProgram(const wchar16* program, const String& commandW);
