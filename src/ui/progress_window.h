// The progress window and the password prompt.
#pragma once

struct SetupState;

// Opens the modeless progress window in the progress layout; without its
// template the handle stays empty and progress calls only pump messages.
void CreateProgressWindow(SetupState& state);
// True when the typed text equals the package's password; Cancel answers false.
bool AskPassword(SetupState& state);
