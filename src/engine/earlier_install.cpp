/*
 * Turns a version comparison into a kind, the kind into the state's three flags, and the kind into
 * the question's text. Kinds are message numbers, so the question looks its first line up
 * directly.
 */
#include "engine/earlier_install.h"

#include "common/package_format.h"
#include "common/version_compare.h"
#include "core/path.h"
#include "engine/messages.h"
#include "engine/setup_state.h"

int EarlierInstallKind(uint64_t productFlags, const String& oldVersion, const String& displayVersion) {
  if (!HasFlag(productFlags, kFlagCompareVersions) || oldVersion.IsEmpty() || displayVersion.IsEmpty())
    return kEarlierFound;
  int order = CompareVersions(oldVersion.Text(), displayVersion.Text());
  if (order == 0) return kEarlierSame;
  // The installed version is the left operand: 1.2 against a package's 1.3 gives a negative order,
  // so kEarlierOlder, an upgrade.
  return order < 0 ? kEarlierOlder : kEarlierNewer;
}

void ApplyEarlierInstallKind(SetupState& state, int kind) {
  // All three are assigned on each call, so none survives from an earlier kind; kEarlierFound
  // clears them all.
  state.isSameVersion = kind == kEarlierSame;
  state.isUpgrade = kind == kEarlierOlder;
  state.isDowngrade = kind == kEarlierNewer;
}

String EarlierInstallQuestion(SetupState& state, int kind) {
  String text = MessageCopy(state, kind);
  text.AppendW(u"\r\n");
  String location = WidePath(state.existingLocation.Text());
  text.AppendW(location.TextW(), location.LengthW());
  text.AppendW(u"\r\n\r\n");
  String question = MessageCopy(state, kMsgEarlierInstallQuestion);
  text.AppendW(question.TextW(), question.LengthW());
  return text;
}

bool WarnsAboutEarlierVersion(const SetupState& state) {
  if (!HasFlag(state.ProductFlags, kFlagWarnEarlierInstall) || state.oldVersion.IsEmpty()) return false;
  // With a limit of 2.0, an installed 1.9 warns and 2.0 does not.
  return state.upgradeWarningVersion.IsEmpty() ||
         CompareVersions(state.oldVersion.Text(), state.upgradeWarningVersion.Text()) < 0;
}
