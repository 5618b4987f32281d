/*
 * Decides from flags and versions whether an earlier installation goes first, and puts together
 * the batch text for it; both functions only compute and leave prompting, writing and starting to
 * their callers.
 */
#include "uninstall/prior_version.h"

#include "common/package_format.h"
#include "common/version_compare.h"
#include "engine/setup_state.h"

bool MustRemovePriorVersion(const SetupState& state) {
  if (!HasFlag(state.ProductFlags, kFlagMakeUninstaller) || !HasFlag(state.ProductFlags, kFlagUninstallEarlierFirst) ||
      !state.isReinstall)
    return false;
  // A version equal to the limit stays: with 2.0 as the limit 1.9 goes, 2.0 does not.
  return state.uninstallFirstVersion.IsEmpty() ||
         CompareVersions(state.oldVersion.Text(), state.uninstallFirstVersion.Text()) < 0;
}

String PriorVersionScript(const String& uninstallCommand, const String& commandLine, const String& batchPath) {
  String script = uninstallCommand;
  script.Append("\r\n");
  script.Append(commandLine);
  script.Append("\r\ndel \"");
  script.Append(batchPath);
  script.Append("\"\r\n");
  return script;
}
