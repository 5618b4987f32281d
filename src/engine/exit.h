// The exit routine that every road of the engine ends in.
#pragma once

// Closes the windows, pumps what is pending, releases OLE and ends the
// process with `code`. Never returns.
[[noreturn]] void ExitInstaller(int code);

class CompletionNotice;

// The notification whose worker the exit routine waits for; set once at
// start-up by the entry point.
void SetExitNotice(CompletionNotice* notice);

// The cancelled notice (not in automatic mode), then the exit routine with 1.
[[noreturn]] void AbortInstallation();
