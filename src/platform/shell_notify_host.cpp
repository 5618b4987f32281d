// No shell on the host: no notification is ever sent.
#include "platform/shell_notify.h"

bool NotifyAssociationsChanged() { return false; }
bool NotifyDesktopChanged(bool) { return false; }
bool NotifyFontsChanged() { return false; }
