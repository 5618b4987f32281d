// Test builds only: a completion notice that crashes the installer at the
// point where it would start the notification, after the files, the
// uninstall data and the log are in place. PS_CRASH_TRIGGER in the
// environment names the fault: write, read, overflow, worker, breakpoint,
// unnamed. Never linked into the product.
#pragma once
#include "engine/installer_pages.h"

CompletionNotice& CrashingNotice(CompletionNotice& real);
