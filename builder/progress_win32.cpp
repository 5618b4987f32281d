/*
 * Asks the C runtime whether descriptor 2 is a character device.
 */
#include <io.h>

#include "progress.h"

bool StderrIsTerminal() { return _isatty(2) != 0; }
