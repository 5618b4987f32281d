// The progress window and the prompts of an installation.
#pragma once

struct SetupState;

// Opens the modeless progress window in the progress layout; without its
// template the handle stays empty and progress calls only pump messages.
void CreateProgressWindow(SetupState& state);
// True when the typed text equals the package's password; Cancel answers false.
bool AskPassword(SetupState& state);
// The MustUninstall prompt: true for Uninstall; Cancel and closing answer false.
bool AskMustUninstall(SetupState& state);
