#pragma once
#include "core/string.h"

// Removes the installed product `name`. Reports its own failures; answers
// whether the uninstallation succeeded and, if so, the notification address
// recorded at installation.
bool UninstallProduct(const String& name, String& notificationUrl);
