/*
 * Asks POSIX isatty whether descriptor 2, standard error, is a terminal.
 */
#include <unistd.h>

#include "progress.h"

bool StderrIsTerminal() { return isatty(2) != 0; }
