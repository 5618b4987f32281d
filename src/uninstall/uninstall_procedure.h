#pragma once
#include "core/string.h"

class InstallerPages;

// Removes the installed product `name`. Reports its own failures; answers
// whether the uninstallation succeeded and, if so, the notification address
// recorded at installation. Declining the confirmation or cancelling a
// running-program prompt ends the process with exit code 1. `pages` shows
// the background and progress windows.
bool UninstallProduct(InstallerPages& pages, const String& name, String& notificationUrl);
