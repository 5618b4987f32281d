/*
 * Picks the completion address and the restart choice from the state without changing it; the
 * first matching test wins, so an upgrade that is also a reinstall gets the upgrade address.
 */
#include "engine/installation_end.h"

#include "common/package_format.h"
#include "engine/setup_state.h"

const String& NotificationUrl(const SetupState& state) {
  if (state.isUpgrade) return state.notifyUrlUpgrade;
  if (state.isDowngrade) return state.notifyUrlDowngrade;
  if (state.isReinstall) return state.notifyUrlReinstall;
  return state.notifyUrlNew;
}

RestartChoice DecideRestart(const SetupState& state) {
  if (!HasFlag(state.ProductFlags, kFlagRestartNeeded)) return kNoRestart;
  if (state.automaticMode && !HasFlag(state.ProductFlags, kFlagAskRestartInAutomatic)) return kRestartNow;
  return kAskRestart;
}
