// These arrive with their own work; until then a restore point reports that it
// is not available and the rest does nothing.
#include "engine/system_integration.h"

bool CreateRestorePoint(SetupState&, const String&, String& errorText) {
  errorText = "System Restore is not available.";
  return false;
}
bool EndRestorePoint(SetupState&) { return false; }
void GrantDirectoryRights(SetupState&, const String&) {}
void BroadcastFontChangeIfNeeded(SetupState&) {}
void AddFirewallExceptionsAndPath(SetupState&) {}
int RemoveFonts(SetupState&, const String&) { return 0; }
void RemoveFirewallExceptions(SetupState&, const Vector<String>&) {}
void RemoveFromPath(const String&) {}
