// The installer's crash handler: it writes the report into Install.LOG,
// shows it in the crash dialog and, when the user asks, posts it to the
// maker's form-mail endpoint.
#pragma once
#include "crash/crash_form.h"

// Registers the handler with the crash filter. `identity` and `sender` must
// live for the whole process.
void InstallInstallerCrashHandler(const CrashIdentity& identity, CrashReportSender& sender);
