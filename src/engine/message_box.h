// The engine's message boxes.
#pragma once

class String;
struct SetupState;

// The box of a fatal error: error icon, caption "Error" (or the package's
// localized caption once its messages are loaded), no owner.
void ShowFatalBox(const char* text);

// The boxes of an installation (UTF-16 texts). Their owner is the progress
// window, else the background window. In automatic mode an error box shows
// only with kFlagErrorsInAutomatic and the cancelled notice never; questions are
// always shown: the caller decides whether to ask at all.

// kMsgErrorCaption, or "Error" when the language has none.
String ErrorCaptionW(SetupState& state);
// Error icon, caption ErrorCaptionW; a blank text shows nothing.
// `owner` (an HWND) in place of the progress or background window.
void ShowErrorBox(SetupState& state, const String& textW, void* owner = nullptr);
// True for Yes / OK / Retry.
bool AskYesNo(SetupState& state, const String& textW, const String& captionW);
bool AskOkCancel(SetupState& state, const String& textW, const String& captionW);
bool AskRetryCancelWarning(SetupState& state, const String& textW, const String& captionW);
// The greeting as a box: OK and Cancel in the system's own words, no icon;
// true unless Cancel.
bool AskGreeting(SetupState& state, const String& textW, const String& captionW);
void ShowInformationBox(SetupState& state, const String& textW, const String& captionW);
void ShowWarningBox(SetupState& state, const String& textW, const String& captionW);
// Exclamation icon, kMsgInstallCancelled with caption kMsgMainTitle
// (kMsgUninstallCancelled and kMsgUninstallCaption when uninstalling).
void ShowCancelledBox(SetupState& state);
