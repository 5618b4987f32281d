// The end of an installation: the completion address, whether to restart,
// and (Windows) the file-system redirection put back and the launches the
// package asks for.
#pragma once
#include "core/string.h"

struct SetupState;

// The completion address by the installation kind (may be empty).
const String& NotificationUrl(const SetupState& state);

enum RestartChoice : int { kNoRestart, kRestartNow, kAskRestart };
// kFlagRestartNeeded asks for a restart: at once in automatic mode unless
// kFlagAskRestartInAutomatic is set, else by the user's answer to
// kMsgRestartQuestion.
RestartChoice DecideRestart(const SetupState& state);

// ---- Windows ----

// Switches the file-system redirection back on (64-bit product).
void RestoreFsRedirection(SetupState& state);
// The launches of a finished installation, with their failure lines in
// Install.LOG.
void LaunchAfterInstallation(SetupState& state);
