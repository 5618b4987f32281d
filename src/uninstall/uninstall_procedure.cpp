#include "uninstall/uninstall_procedure.h"

// The uninstall procedure is not built yet: every request fails, which the
// start-up treats like any failed uninstallation.
bool UninstallProduct(const String& name, String& notificationUrl) {
  notificationUrl.Clear();
  return false;
}
