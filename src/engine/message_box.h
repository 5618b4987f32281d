// The engine's message boxes.
#pragma once

class String;
struct SetupState;

// Whether a box may appear: not in automatic mode unless the package sets
// kFlagErrorsInAutomatic (a package not read yet has not). An unattended run
// must never wait for a person.
bool BoxesAllowed(const SetupState& state);

// The box of a fatal error: error icon, caption "Error" (or the package's
// localized caption once its messages are loaded), no owner; nothing when
// boxes are not allowed.
void ShowFatalBox(const char* text);

// The boxes of an installation (UTF-16 texts). Their owner is the progress
// window, else the background window. Where boxes are not allowed, none is
// shown: its text goes to the log copy of the command line, and a question
// takes the answer that changes nothing (No, Cancel). The cancelled notice
// never shows in automatic mode.

// kMsgErrorCaption, or "Error" when the language has none.
String ErrorCaptionW(SetupState& state);
// Error icon, caption ErrorCaptionW; a blank text shows nothing.
// `owner` (an HWND) in place of the progress or background window.
void ShowErrorBox(SetupState& state, const String& textW, void* owner = nullptr);
// True for Yes / OK / Retry.
bool AskYesNo(SetupState& state, const String& textW, const String& captionW);
bool AskOkCancel(SetupState& state, const String& textW, const String& captionW);
// A yes/no question that the package asks for also in automatic mode (the
// restart question with kFlagAskRestartInAutomatic): shown whatever the mode.
bool AskPackageQuestion(SetupState& state, const String& textW, const String& captionW);
bool AskRetryCancelWarning(SetupState& state, const String& textW, const String& captionW);
// The greeting as a box: OK and Cancel in the system's own words, no icon;
// true unless Cancel.
bool AskGreeting(SetupState& state, const String& textW, const String& captionW);
void ShowInformationBox(SetupState& state, const String& textW, const String& captionW);
void ShowWarningBox(SetupState& state, const String& textW, const String& captionW);
// Exclamation icon, kMsgInstallCancelled with caption kMsgMainTitle
// (kMsgUninstallCancelled and kMsgUninstallCaption when uninstalling).
void ShowCancelledBox(SetupState& state);
