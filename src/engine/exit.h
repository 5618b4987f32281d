// The exit routine that every road of the engine ends in.
#pragma once

// Closes the windows, pumps what is pending, ends the log copy of the command
// line, waits (for a bounded time) for the notification, releases OLE and
// ends the process with `code` (an ExitCode). Never returns.
[[noreturn]] void ExitInstaller(int code);

class CompletionNotice;

// The notification whose worker the exit routine waits for; set once at
// start-up by the entry point.
void SetExitNotice(CompletionNotice* notice);

// The cancelled notice (not in automatic mode), then the exit routine with
// kExitCancelled.
[[noreturn]] void AbortInstallation();
