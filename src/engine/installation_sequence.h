#pragma once
#include "core/string.h"

struct SetupState;
class InstallerPages;
class CompletionNotice;

// Conducts the installation once the package is read, showing `pages` and
// starting `notice` at the end; ends the process.
[[noreturn]] void RunInstallation(InstallerPages& pages, CompletionNotice& notice);

// ---- Progress: dropped without a progress window, except the pumping. A
// position the bar has already is not sent again; a new one reaches the bar
// when the window is next shown what changed (ShowPendingProgress).
void SetProgressPosition(SetupState& state, int position);
// A message number as the text; starts the stage timer.
void SetProgressMessage(SetupState& state, int message);
// A path or other text as it stands (8-bit, bar form allowed).
void SetProgressText(SetupState& state, const String& text);
// The same when the window is next shown what changed: for texts that come
// by often, such as each file's.
void SetProgressTextSoon(SetupState& state, const String& text);
// The position and the text that wait, now. PumpMessages starts with it;
// PumpMessagesWhenDue shows them at most every tenth of a second. Also before
// work that keeps messages waiting (a long write, a message box).
void ShowPendingProgress();
void StartStage(SetupState& state);
// Waits until stageMinimumTime has passed since the stage began, pumping
// messages; only starts the stage when none began. Not in automatic mode.
void WaitStage(SetupState& state);
// Dispatches every pending message of the thread; true when a WM_DESTROY or
// WM_QUIT was among them.
bool PumpMessages();
// PumpMessages when the last round was a while ago: for callers that come
// by often, such as the file walk.
void PumpMessagesWhenDue();
// Pumps messages for `milliseconds`.
void PumpMessagesFor(uint32_t milliseconds);

// ---- The restart at the end. The real one restarts the computer; tests put
// a recorder in its place. Returns the previous function.
typedef bool (*RestartFunction)();
RestartFunction SetRestartFunction(RestartFunction restart);
bool RestartComputer();
