#pragma once
#include "core/string.h"

class InstallerPages;

// Removes the installed product `name`. Reports its own failures; answers
// the run's exit code (common/exit_codes.h): kExitUninstalled, or
// kExitRestartNeeded when what is left goes at the next restart, and then the
// notification address recorded at installation; kExitNotInstalled without
// a record; kExitFailed when the record could not be opened or something
// stays for a second run. Declining the confirmation ends the process with
// kExitDeclined, cancelling a running-program prompt with kExitCancelled.
// `pages` shows the background and progress windows.
int UninstallProduct(InstallerPages& pages, const String& name, String& notificationUrl);
